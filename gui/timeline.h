// The timeline: a list of preset cues read from the "timeline" file and its soundtrack in
// sound slot 7, both started together so that the music follows the engine clock.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int timeline_max_cues = 1024;
constexpr int timeline_music_slot = 7;

struct timeline_cue {
  char name[128];        // the preset, as the "insert" event takes it
  int32_t time;          // ms
  uint8_t xfade;         // non-zero: post a scene fade
  int32_t xfade_time;    // ms
  char xfade_type[16];   // transition name or its index in digits
  uint8_t active;        // non-zero: the cue is posted
};

extern timeline_cue timeline_cues[timeline_max_cues];
extern int32_t timeline_cue_count;
extern std::atomic<uint8_t> timeline_playing;
extern uint8_t timeline_music_loaded;
extern uint8_t timeline_music_on;

// Engine initialisation: opens "timeline_music" in slot 7 and reads the cue list.
void gui_timeline_load();
// Posts the cues, seeks the clock to the start and starts the music there. While the
// timeline already plays it only seeks clock and music again (cues are posted once).
void gui_timeline_start();
// Stops the music, empties the record list, clock to 0.
void gui_timeline_stop();
// Stop when playing, else start and restart the beat phase.
void gui_timeline_toggle();

// The preset timeline: up to 1,024 cues, each a launcher preset at a time in ms with an
// optional scene fade, read from the "timeline" file (".ctd") and started with its music in
// sound slot 7. Starting posts every active cue into the record list as event lines; the
// record player then fires them as the engine clock reaches them, and after any seek of the
// clock fires those from its new time on, once each. Beside a take replayed (a replay whose
// first line is the take's heading) it posts nothing and makes no jump: the take holds its cues
// and its jumps; its music follows the take's seek lines that stand for its start and loop.
// Engine thread only.
#pragma once
#include <atomic>
#include <cstdint>

struct image;

constexpr int timeline_max_cues = 1024;
constexpr int timeline_music_slot = 7;
constexpr int timeline_name_max = 128;  // a preset name is shorter than this

struct timeline_cue {
  int32_t time;          // ms
  uint8_t xfade;         // non-zero: post a scene fade
  uint8_t active;        // zero: kept in the list but not posted
  int32_t xfade_time;    // ms
  uint8_t xfade_type;    // index into gui_presets_transitions
  int32_t bank, slot;    // launcher slot (0, 0 for cues read from the file)
  image* picture;        // the slot's thumbnail, not owned
  char* name;            // owned copy of the preset's name
};

struct timeline_state_t {
  timeline_cue cues[timeline_max_cues];
  int32_t count;
  int32_t selected;  // -1 none
  int32_t edit_time, edit_xfade_time;
  std::atomic<uint8_t> playing;
  uint8_t loop_on;
  uint8_t music_loaded;
  uint8_t music_on;
  int32_t loop_start, loop_end;  // ms; the end is kept no smaller than the start
};
extern timeline_state_t timeline_state;
// The timeline's position: new cues take it as their time; the loop range is set to it.
extern int32_t timeline_cursor;
// The PRESETS panel's "TIMELINE mode": presets pressed on the grid become cues.
extern uint8_t timeline_mode_on;
// Set when the ruler should redraw and when the cue row is to be shown or hidden; the
// timeline panel takes them.
extern uint8_t timeline_ruler_dirty;
extern uint8_t timeline_row_shown;

// Names kept from the least timeline.
inline std::atomic<uint8_t>& timeline_playing = timeline_state.playing;

// Transition names by index, from the one list the presets panel uses; "" beyond it.
const char* timeline_transition_name(int32_t index);

// Engine initialisation: resets the state, opens "timeline_music", reads the cues (the saved
// copy in dat/ before the pack's).
void gui_timeline_load();
// Posts the active cues, seeks clock and music to the start. While already playing the same:
// what the last start posted and has not played is retired, so each cue fires once after it.
// Beside a take: before the run's first frame it only seeks clock and music (the run's start);
// after, it does nothing but say so.
void gui_timeline_start();
// Saves the record list when "record" is set, then empties it (a take replayed with it), stops
// the music, clock to 0.
void gui_timeline_stop();
void gui_timeline_toggle();
// Once a frame, after the playback: at the loop end the cues are posted again (in place of
// those still waiting) and the clock returns to the loop start. After a seek made by anything
// else (a goto, the replay loop) the cues from the clock's new time on wait to fire again, once
// each; the music runs on, but for a seek to where it starts, which takes it back there with
// the clock. Beside a take the loop does nothing, and the music goes to the clock after a take's
// seek line that the timeline's start or loop made.
void gui_timeline_loop_check();
// 0 start, 1 stop, 2 loop start := cursor, 3 loop end := cursor; returns the loop end.
int32_t gui_timeline_set_range(int32_t button);
void gui_timeline_add_cue(const char* name);
void gui_timeline_add_slot_cue(int32_t bank, int32_t slot);
void gui_timeline_set_cue_slot(int32_t bank, int32_t slot);
void gui_timeline_delete_cue();
void gui_timeline_select_cue(int32_t index);
void gui_timeline_step(int32_t direction);
// Writes the cue list; 0 saved ("timeline saved" logged), 1 not.
int gui_timeline_save();
void gui_timeline_set_music(uint8_t on);
void gui_timeline_follow();
// Releases the cue names and empties the list (tests, end of a run).
void gui_timeline_clear();

#include "gui/timeline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/listfile.h"
#include "core/log.h"
#include "core/sound.h"

timeline_cue timeline_cues[timeline_max_cues];
int32_t timeline_cue_count = 0;
std::atomic<uint8_t> timeline_playing{0};
uint8_t timeline_music_loaded = 0;
uint8_t timeline_music_on = 0;

namespace {
// The reader's variables: a field a line does not set keeps the previous line's value.
timeline_cue file_cue;

const list_field cue_schema[] = {
    {list_text, "preset", file_cue.name, 0, 0, sizeof file_cue.name},
    {list_int, "time", &file_cue.time, 0, 0, 0},
    {list_byte, "xfade", &file_cue.xfade, 0, 0, 0},
    {list_int, "xfade_time", &file_cue.xfade_time, 0, 0, 0},
    {list_text, "xfade_type", file_cue.xfade_type, 0, 0, sizeof file_cue.xfade_type},
    {list_byte, "active", &file_cue.active, 0, 0, 0},
    {list_end, nullptr, nullptr, 0, 0, 0},
};

list_file timeline_list = {"TIMELINE", "", "timeline.ctd", "timeline", timeline_max_cues,
                           0, nullptr, 0, {}};

// The motion transition (index 5) starts half its time before the cue.
bool is_motion(const char* type) {
  return std::strcmp(type, "5") == 0 || std::strcmp(type, "motion") == 0;
}

int32_t start_time_ms() {
  if (rec_range_loop.on) return rec_range_loop.start;
  return cfg_has("timeline_time") ? cfg_get_int("timeline_time") : 0;
}

// Clock and music to the start, together.
void seek_to_start() {
  const int32_t start = start_time_ms();
  clock_seek(start);
  if (timeline_music_loaded && timeline_music_on) {
    // To the millisecond, and before playing, so no sound from the old place slips out.
    snd_seek(timeline_music_slot, start / 1000.0);
    snd_play(timeline_music_slot);
  }
}
}  // namespace

void gui_timeline_load() {
  timeline_playing = 0;
  timeline_music_loaded = 0;
  timeline_music_on = 0;
  const char* music = cfg_get("timeline_music");
  if (music && music[0]) {
    if (snd_open(timeline_music_slot, music) == 0) {
      timeline_music_loaded = 1;
      timeline_music_on = 1;
    } else {
      log_msg("> timeline < error init sound file: %s", music);
    }
  }
  timeline_cue_count = 0;
  file_cue = timeline_cue{};
  if (!cfg_list_open(&timeline_list)) return;
  while (timeline_cue_count < timeline_max_cues && cfg_list_read(&timeline_list, cue_schema)) {
    file_cue.name[sizeof file_cue.name - 1] = 0;
    file_cue.xfade_type[sizeof file_cue.xfade_type - 1] = 0;
    timeline_cues[timeline_cue_count++] = file_cue;
  }
  cfg_list_close(&timeline_list);
}

void gui_timeline_start() {
  // A second start while playing would post every cue twice: it only moves back to the start.
  if (timeline_playing) {
    seek_to_start();
    return;
  }
  const int32_t count = timeline_cue_count < timeline_max_cues ? timeline_cue_count : timeline_max_cues;
  for (int32_t i = 0; i < count; ++i) {
    const timeline_cue& c = timeline_cues[i];
    if (!c.active) continue;
    const uint8_t played = rec_range_loop.on && c.time < rec_range_loop.start ? 1 : 0;
    rec_insert(c.time, "insert", c.name, played);
    if (c.xfade) {
      char value[64];
      std::snprintf(value, sizeof value, "%d,%s,10", static_cast<int>(c.xfade_time), c.xfade_type);
      const int64_t lead = is_motion(c.xfade_type) ? (c.xfade_time >> 1) : 0;
      int64_t at = int64_t{c.time} - lead;  // any 32-bit times: no overflow
      if (at < INT32_MIN) at = INT32_MIN;
      if (at > INT32_MAX) at = INT32_MAX;
      rec_insert(static_cast<int32_t>(at), "fx_scene_fade", value, played);
    }
  }
  timeline_playing = 1;
  seek_to_start();
}

void gui_timeline_stop() {
  if (timeline_music_loaded && timeline_music_on) snd_stop(timeline_music_slot);
  rec_clear();
  clock_seek(0);
  timeline_playing = 0;
}

void gui_timeline_toggle() {
  if (timeline_playing) {
    gui_timeline_stop();
    return;
  }
  gui_timeline_start();
  clock_phase_restart();
}

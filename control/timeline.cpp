#include "control/timeline.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "control/launcher.h"
#include "control/rec_take.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/listfile.h"
#include "core/log.h"
#include "core/sound.h"
#include "core/str.h"
#include "mixer/transitions/transitions.h"

timeline_state_t timeline_state{};
int32_t timeline_cursor = 0;
uint8_t timeline_mode_on = 0;
uint8_t timeline_ruler_dirty = 0;
uint8_t timeline_row_shown = 0;

namespace {
// The reader's variables: a field a line does not set keeps the previous line's value.
struct file_fields {
  char name[timeline_name_max];
  int32_t time;
  uint8_t xfade;
  int32_t xfade_time;
  char xfade_type[16];
  uint8_t active;
  uint8_t type_index;
} rd;

const list_field cue_schema[] = {
    {list_text, "preset", rd.name, 0, 0, sizeof rd.name},
    {list_int, "time", &rd.time, 0, 0, 0},
    {list_byte, "xfade", &rd.xfade, 0, 0, 0},
    {list_int, "xfade_time", &rd.xfade_time, 0, 0, 0},
    {list_text, "xfade_type", rd.xfade_type, 0, 0, sizeof rd.xfade_type},
    {list_byte, "active", &rd.active, 0, 0, 0},
    {list_end, nullptr, nullptr, 0, 0, 0},
};

char file_name[260] = "timeline.ctd";
list_file timeline_list = {"TIMELINE", "", file_name, nullptr, timeline_max_cues, 0, nullptr, 0, {}};

constexpr int kMaxTransitions = 16;

// The transition's index by name or by its digits; -1 when it is neither.
int32_t transition_index(const char* text) {
  if (!text || !text[0]) return -1;
  bool digits = true;
  for (const char* p = text; *p; ++p) digits &= *p >= '0' && *p <= '9';
  if (digits) {
    const long v = std::strtol(text, nullptr, 10);
    return v > 255 ? -1 : static_cast<int32_t>(v);
  }
  for (int32_t i = 0; i < kMaxTransitions; ++i) {
    const char* n = timeline_transition_name(i);
    if (!n[0]) break;
    if (std::strcmp(n, text) == 0) return i;
  }
  return -1;
}

char* dup_name(const char* s) {
  const size_t n = std::strlen(s ? s : "");
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p) std::memcpy(p, s ? s : "", n + 1);
  return p;
}

void end_transition() {
  mix_transition_state = 0;
  mix_motion_tempo_release();
}

int32_t start_time() {
  if (timeline_state.loop_on) return timeline_state.loop_start;
  return cfg_has("timeline_time") ? cfg_get_int("timeline_time") : 0;
}

void seek_to_start() {
  const int32_t start = start_time();
  clock_seek(start);
  if (timeline_state.music_loaded && timeline_state.music_on) {
    // To the millisecond, and before playing, so no sound from the old place slips out.
    snd_seek(timeline_music_slot, start / 1000.0);
    snd_play(timeline_music_slot);
  }
}

// Every active cue as event lines; with the loop on, cues before its start count as played.
void post_cues() {
  timeline_state_t& t = timeline_state;
  // Cues are the operator's own lines, whatever event started the timeline (an OSC "play"
  // included): they may name any regular file.
  const uint8_t outer_origin = rec_insert_origin;
  const rec_insert_marks_t outer_marks = rec_insert_marks;
  rec_insert_origin = rec_origin_timeline;
  // The timeline posts its cues again itself (its start and loop): a seek back never
  // replays them from the list.
  rec_insert_marks = {};
  rec_insert_marks.remade = 1;
  rec_insert_marks.maker = rec_maker_outside;
  for (int32_t i = 0; i < t.count; ++i) {
    const timeline_cue& c = t.cues[i];
    if (!c.active || !c.name) continue;
    const uint8_t played = t.loop_on && c.time < t.loop_start ? 1 : 0;
    rec_insert(c.time, "insert", c.name, played);
    if (!c.xfade) continue;
    char value[64];
    std::snprintf(value, sizeof value, "%d,%s,10", static_cast<int>(c.xfade_time),
                  timeline_transition_name(c.xfade_type));
    // The motion transition starts half its time before the cue.
    const int64_t lead = c.xfade_type == 5 ? (c.xfade_time >> 1) : 0;
    int64_t at = int64_t{c.time} - lead;
    if (at < INT32_MIN) at = INT32_MIN;
    if (at > INT32_MAX) at = INT32_MAX;
    rec_insert(static_cast<int32_t>(at), "fx_scene_fade", value, played);
  }
  rec_insert_origin = outer_origin;
  rec_insert_marks = outer_marks;
}

void refresh_edit_copies() {
  timeline_state_t& t = timeline_state;
  if (t.selected < 0 || t.selected >= t.count) return;
  t.edit_time = t.cues[t.selected].time;
  t.edit_xfade_time = t.cues[t.selected].xfade_time;
}

// The slot's fields into a cue; false when the name cannot be stored.
bool set_slot(timeline_cue& c, int32_t bank, int32_t slot) {
  const char* name = lp_slot_name_unchecked(bank, slot);
  if (!name) name = "";
  // The file separates fields by blanks: such a name would not read back.
  if (std::strchr(name, ' ') || std::strlen(name) >= timeline_name_max) {
    log_msg("> timeline < preset name refused (blank or too long): %s", name);
    return false;
  }
  char* copy = dup_name(name);
  if (!copy) return false;
  std::free(c.name);
  c.name = copy;
  c.bank = bank;
  c.slot = slot;
  c.picture = lp_slot_picture(bank, slot);
  return true;
}

// The writer's record i.
void fill_record(int32_t i) {
  const timeline_cue& c = timeline_state.cues[i];
  str_copy(rd.name, c.name ? c.name : "");
  rd.time = c.time;
  rd.xfade = c.xfade;
  rd.xfade_time = c.xfade_time;
  str_copy(rd.xfade_type, timeline_transition_name(c.xfade_type));
  rd.active = c.active;
}
}  // namespace

const char* timeline_transition_name(int32_t index) {
  static char names[kMaxTransitions][32];
  static bool split = false;
  if (!split) {
    for (int32_t i = 0; i < kMaxTransitions; ++i) str_field(gui_presets_transitions, names[i], i, '|', 1);
    split = true;
  }
  return index >= 0 && index < kMaxTransitions ? names[index] : "";
}

void gui_timeline_clear() {
  timeline_state_t& t = timeline_state;
  for (int32_t i = 0; i < t.count; ++i) std::free(t.cues[i].name);
  std::memset(t.cues, 0, sizeof t.cues);
  t.count = 0;
  t.selected = -1;
}

void gui_timeline_load() {
  timeline_state_t& t = timeline_state;
  t.selected = -1;
  t.edit_time = t.edit_xfade_time = 0;
  t.playing = 0;
  t.loop_on = t.music_loaded = t.music_on = 0;
  t.loop_start = t.loop_end = 0;
  const char* music = cfg_get("timeline_music");
  if (cfg_has("timeline_music") && music && music[0]) {
    if (snd_open(timeline_music_slot, music) == 0) {
      t.music_loaded = 1;
      t.music_on = 1;
    } else {
      log_msg("> timeline < error init sound file: %s", music);
    }
  }
  str_copy(file_name, cfg_has_value("timeline") ? cfg_get("timeline") : "timeline.ctd");
  gui_timeline_clear();
  rd = file_fields{};
  if (!cfg_list_open_saved(&timeline_list)) return;
  // Comments and blank lines are passed over; a record short of a field is refused (logged).
  while (cfg_list_read_whole(&timeline_list, cue_schema)) {
    if (t.count >= timeline_max_cues) break;
    rd.name[sizeof rd.name - 1] = 0;
    rd.xfade_type[sizeof rd.xfade_type - 1] = 0;
    // An unknown transition keeps the previous line's.
    const int32_t k = transition_index(rd.xfade_type);
    if (k >= 0) rd.type_index = static_cast<uint8_t>(k);
    timeline_cue& c = t.cues[t.count];
    c = timeline_cue{};
    c.time = rd.time;
    c.xfade = rd.xfade;
    c.xfade_time = rd.xfade_time;
    c.xfade_type = rd.type_index;
    c.active = rd.active;
    c.picture = lp_slot_picture(0, 0);
    c.name = dup_name(rd.name);
    if (!c.name) break;
    ++t.count;
  }
  cfg_list_close(&timeline_list);
}

void gui_timeline_start() {
  // A second start while playing would post every cue twice: it only moves back to the start.
  end_transition();
  if (timeline_state.playing) {
    seek_to_start();
    return;
  }
  post_cues();
  timeline_state.playing = 1;
  seek_to_start();
}

void gui_timeline_stop() {
  timeline_state_t& t = timeline_state;
  if (t.music_loaded && t.music_on) snd_stop(timeline_music_slot);
  // The take so far is kept in a file of its own before the list is emptied; what follows is a
  // take of its own.
  if (rec_take_active() && rec_take_lines() > 0) {
    rec_take_end();
    rec_take_begin(cfg_get("record"));
  }
  rec_clear();
  end_transition();
  clock_seek(0);
  t.playing = 0;
}

void gui_timeline_toggle() {
  if (timeline_state.playing) {
    gui_timeline_stop();
    return;
  }
  gui_timeline_start();
  clock_phase_restart();
}

void gui_timeline_loop_check() {
  timeline_state_t& t = timeline_state;
  // An empty or inverted range (equal ends from the buttons, crossed handles) would restart,
  // and post every cue again, in every frame.
  if (!t.playing || !t.loop_on || t.loop_end <= t.loop_start || eng_time_ms < t.loop_end) return;
  end_transition();
  post_cues();
  seek_to_start();
}

int32_t gui_timeline_set_range(int32_t button) {
  timeline_state_t& t = timeline_state;
  switch (button) {
    case 0: gui_timeline_start(); break;
    case 1: gui_timeline_stop(); break;
    case 2: t.loop_start = timeline_cursor; break;
    case 3: t.loop_end = timeline_cursor; break;
    default: break;
  }
  if (t.loop_end < t.loop_start) t.loop_end = t.loop_start;
  return t.loop_end;
}

void gui_timeline_add_slot_cue(int32_t bank, int32_t slot) {
  timeline_state_t& t = timeline_state;
  if (t.count >= timeline_max_cues) return;
  timeline_cue c{};
  c.time = timeline_cursor;
  c.active = 1;
  if (!set_slot(c, bank, slot)) return;
  t.cues[t.count++] = c;
  timeline_ruler_dirty = 1;
}

void gui_timeline_add_cue(const char* name) {
  if (!timeline_mode_on || timeline_state.count >= timeline_max_cues || !name) return;
  int32_t bank = 0, slot = 0;
  if (lp_find_by_name(name, &bank, &slot) != 0) return;
  gui_timeline_add_slot_cue(bank, slot);
}

void gui_timeline_set_cue_slot(int32_t bank, int32_t slot) {
  timeline_state_t& t = timeline_state;
  if (t.selected < 0 || t.selected >= t.count) return;
  if (set_slot(t.cues[t.selected], bank, slot)) timeline_ruler_dirty = 1;
}

void gui_timeline_delete_cue() {
  timeline_state_t& t = timeline_state;
  if (t.selected < 0 || t.selected >= t.count) return;
  std::free(t.cues[t.selected].name);
  std::memmove(&t.cues[t.selected], &t.cues[t.selected + 1],
               sizeof(timeline_cue) * static_cast<size_t>(t.count - t.selected - 1));
  --t.count;
  t.cues[t.count] = timeline_cue{};
  t.selected = -1;
  timeline_row_shown = 0;
  timeline_ruler_dirty = 1;
}

void gui_timeline_select_cue(int32_t index) {
  timeline_state_t& t = timeline_state;
  if (index == t.selected || index < 0 || index >= t.count) return;
  t.selected = index;
  refresh_edit_copies();
  timeline_row_shown = 1;
}

void gui_timeline_step(int32_t direction) {
  timeline_state_t& t = timeline_state;
  if (t.count <= 0) return;
  if (direction) t.selected = (t.selected + 1) % t.count;
  else t.selected = t.selected - 1 < 0 ? t.count - 1 : t.selected - 1;
  refresh_edit_copies();
  timeline_ruler_dirty = 1;
}

int gui_timeline_save() {
  if (cfg_list_write(&timeline_list, cue_schema, timeline_state.count, fill_record) != 0) return 1;
  log_msg("timeline saved");
  return 0;
}

void gui_timeline_set_music(uint8_t on) {
  timeline_state_t& t = timeline_state;
  if (!t.music_loaded) return;
  t.music_on = on;
  if (!on) snd_stop(timeline_music_slot);
}

void gui_timeline_follow() {
  if (timeline_state.playing) timeline_cursor = eng_time_ms;
}

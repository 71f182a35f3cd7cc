#include "control/timeline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/control.h"
#include "control/launcher.h"
#include "control/rec_index.h"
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

// clock_seek_count as the timeline last saw it: a seek made by anything else (a goto, the
// replay loop, a take's seek line) shows as a difference. So does a cut of the list
// ("timeline_delete_up", a reload) in rec_list.cuts.
uint32_t seeks_seen = 0;
uint32_t cuts_seen = 0;
// A frame has checked the timeline since it was loaded: a start before is the run's start.
bool framed = false;

// While a take replays, the timeline adds nothing the take holds: no cue (the take holds what
// it posted), no jump (its start and loop are the take's seek lines).
bool take_replays() { return rec_replay_is_take(); }

void end_transition() {
  mix_transition_state = 0;
  mix_motion_tempo_release();
}

int32_t start_time() {
  if (timeline_state.loop_on) return timeline_state.loop_start;
  return cfg_has("timeline_time") ? cfg_get_int("timeline_time") : 0;
}

// The music to `ms` on the show's clock, playing.
void music_to(int32_t ms) {
  if (timeline_state.music_loaded && timeline_state.music_on) {
    // To the millisecond, and before playing, so no sound from the old place slips out.
    snd_seek(timeline_music_slot, ms / 1000.0);
    snd_play(timeline_music_slot);
  }
}

void seek_to_start(bool loop) {
  const int32_t start = start_time();
  clock_seek(start);
  seeks_seen = clock_seek_count;
  rec_take_timeline_seek(loop);
  music_to(start);
}

// The timeline's hold on a line's maker record (the line's event holds it too).
struct maker_ref {
  rec_maker* m = new rec_maker{0, 1};
  maker_ref() = default;
  maker_ref(maker_ref&& o) noexcept : m(o.m) { o.m = nullptr; }
  maker_ref& operator=(maker_ref&& o) noexcept {
    std::swap(m, o.m);
    return *this;
  }
  ~maker_ref() { rec_maker_drop(m); }
};
// The event lines of the last start or loop pass, each with the place (run, time) of the event
// that stands for it. Each line has a maker record of its own that its event holds as its own:
// what a cue's file inserts is made by it, so when the line fires again, what it made before is
// dead and made anew (never the old beside the new).
struct posted_line {
  int32_t time;
  uint32_t run;
  std::string name, value;
  maker_ref maker;
};
std::vector<posted_line> posted;
using taken_set = std::set<const rec_event*>;

// What the timeline posts is the operator's own (whatever event started it, an OSC "play"
// included: it may name any regular file), and the timeline posts it again itself, so a seek
// of the list never replays it.
struct posting {
  uint8_t origin = rec_insert_origin;
  rec_insert_marks_t marks = rec_insert_marks;
  posting() {
    rec_insert_origin = rec_origin_timeline;
    rec_insert_marks = {};
    rec_insert_marks.remade = 1;
    rec_insert_marks.maker = rec_maker_outside;
  }
  ~posting() {
    rec_insert_origin = origin;
    rec_insert_marks = marks;
  }
  posting(const posting&) = delete;
  posting& operator=(const posting&) = delete;
};

// The timeline's events in `run` at the line's time that stand for that line.
template <typename Fn>
void each_event(const posted_line& p, uint32_t run, Fn fn) {
  for (rec_event* e = rec_index_first_from(run, p.time);
       e && e != rec_list.tail && e->run == run && e->time == p.time; e = e->next) {
    // A dead one never plays again: the list let it go (its first node is marked, not freed).
    const bool own = e->origin == rec_origin_timeline && e->remade && e->maker == rec_maker_outside &&
                     !e->dead;
    if (own && e->name && p.name == e->name && p.value == (e->value ? e->value : "") && !fn(e)) return;
  }
}

// Whether the playback still comes to `e`: it waits in the late queue, or stands at or after
// the playback's place.
bool ahead_of_playback(const rec_event* e) {
  if (e->late) return true;
  // Each run has its playback's place; one standing past the run has passed all of it.
  const rec_event* h = rec_marks_of(e->run).hint;
  if (h == rec_list.tail || h->run != e->run) return false;
  if (h->time != e->time) return h->time < e->time;
  for (const rec_event* x = h; x != rec_list.tail && x->run == e->run && x->time == e->time; x = x->next)
    if (x == e) return true;
  return false;
}

// The line is made anew: what its earlier events made is dead.
void remake(posted_line& p) { ++p.maker.m->plays; }

void adopt(posted_line& p, rec_event* e, taken_set& taken) {
  if (e->own != p.maker.m) {
    rec_maker_drop(e->own);
    e->own = rec_maker_hold(p.maker.m);
  }
  p.run = e->run;
  taken.insert(e);
}

enum placed_t { placed_waiting, placed_again };

// The line's event to fire (within a `posting`): one of it that still waits in one of `runs`,
// else one the playback still comes to, waiting again (what a seek silenced; so a loop that
// never reaches a cue does not pile up copies of it), else a new one. With `played` always a
// new one.
placed_t place(posted_line& p, uint8_t played, const std::vector<uint32_t>& runs, taken_set& taken) {
  if (!played) {
    rec_event* again = nullptr;
    for (uint32_t run : runs) {
      rec_event* wait = nullptr;
      each_event(p, run, [&](rec_event* e) {
        if (taken.count(e)) return true;
        if (!rec_is_played(e)) wait = e;
        else if (!again && ahead_of_playback(e)) again = e;
        return wait == nullptr;
      });
      if (wait) {
        adopt(p, wait, taken);
        return placed_waiting;
      }
    }
    if (again) {
      adopt(p, again, taken);
      rec_event_set_played(again, 0);
      return placed_again;
    }
  }
  if (rec_event* e = rec_insert_event(p.time, p.name.c_str(), p.value.c_str(), played)) {
    rec_maker_drop(e->own);
    e->own = nullptr;
    adopt(p, e, taken);
  }
  return placed_again;
}

// Every active cue as event lines, in place of what the last pass posted: an event of the last
// pass that still waits (or that a seek silenced ahead of the playback) stands for the same
// line again; what else of it waits never plays, nor what it made. With the loop on, cues
// before its start count as played.
void post_cues() {
  timeline_state_t& t = timeline_state;
  std::vector<posted_line> old;
  old.swap(posted);
  std::multimap<int32_t, uint32_t> old_runs;
  for (const posted_line& p : old) old_runs.emplace(p.time, p.run);
  taken_set taken;
  cuts_seen = rec_list.cuts;
  {
    const posting as_timeline;
    auto post = [&](int32_t time, const char* name, const char* value, uint8_t played) {
      posted.push_back({time, 0, name, value, maker_ref{}});
      std::vector<uint32_t> runs;
      for (auto [it, end] = old_runs.equal_range(time); it != end; ++it)
        if (std::find(runs.begin(), runs.end(), it->second) == runs.end()) runs.push_back(it->second);
      place(posted.back(), played, runs, taken);
    };
    for (int32_t i = 0; i < t.count; ++i) {
      const timeline_cue& c = t.cues[i];
      if (!c.active || !c.name) continue;
      const uint8_t played = t.loop_on && c.time < t.loop_start ? 1 : 0;
      post(c.time, "insert", c.name, played);
      if (!c.xfade) continue;
      char value[64];
      std::snprintf(value, sizeof value, "%d,%s,10", static_cast<int>(c.xfade_time),
                    timeline_transition_name(c.xfade_type));
      // The motion transition starts half its time before the cue.
      const int64_t lead = c.xfade_type == 5 ? (c.xfade_time >> 1) : 0;
      int64_t at = int64_t{c.time} - lead;
      if (at < INT32_MIN) at = INT32_MIN;
      if (at > INT32_MAX) at = INT32_MAX;
      post(static_cast<int32_t>(at), "fx_scene_fade", value, played);
    }
  }
  for (posted_line& p : old) {
    each_event(p, p.run, [&](rec_event* e) {
      if (!taken.count(e) && !rec_is_played(e)) rec_event_set_played(e, 1);
      return true;
    });
    remake(p);
  }
}

// A cut of the list took the timeline's lines after it for good (until the next start or
// loop pass): those ahead of the clock that the list no longer holds. Those behind it may have
// played and been freed; a seek back brings them again.
void follow_cuts() {
  if (rec_list.cuts == cuts_seen) return;
  cuts_seen = rec_list.cuts;
  const int32_t now = eng_time_ms;
  std::erase_if(posted, [&](const posted_line& p) {
    if (p.time <= now) return false;
    bool held = false;
    each_event(p, p.run, [&](rec_event*) {
      held = true;
      return false;
    });
    return !held;
  });
}

// After a seek the timeline's lines from the clock's new time on fire as the clock reaches
// them, once each: a seek back silenced them (and the sweep freed those that had played), so
// each is made to wait again unless it still waits. What lies before the new time does not
// fire; the music runs on, unless the seek went to where the music starts (a pass of a loop
// that a goto or the replay loop makes) or was a take's seek line that the timeline's start or
// loop made.
void follow_seeks() {
  if (clock_seek_count == seeks_seen) return;
  seeks_seen = clock_seek_count;
  int32_t target = 0;
  if (take_replays() && timeline_state.playing && rec_replay_timeline_seek(&target) == clock_seek_count)
    music_to(target);
  else if (timeline_state.playing && eng_time_ms == start_time())
    music_to(eng_time_ms);
  if (!timeline_state.playing || posted.empty()) return;
  const int32_t now = eng_time_ms;
  taken_set taken;
  const posting as_timeline;
  for (posted_line& p : posted) {
    if (p.time < now) continue;
    if (place(p, 0, {p.run}, taken) == placed_again) remake(p);
  }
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
  framed = false;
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
  // A take holds the cues and the jumps: the run's start (before its first frame, which the
  // take holds no seek line for) sets clock and music as it did; later starts move nothing.
  if (take_replays()) {
    if (framed) {
      log_msg("> timeline < a take plays: the timeline starts and loops where the take does");
      return;
    }
    end_transition();
    timeline_state.playing = 1;
    seek_to_start(false);
    return;
  }
  // Also while playing: every cue is posted again in place of what still waited, and clock and
  // music go back to the start.
  end_transition();
  post_cues();
  timeline_state.playing = 1;
  seek_to_start(false);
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
  // The list held the take: what follows is no replay.
  rec_replay_take_end();
  posted.clear();
  cuts_seen = rec_list.cuts;
  end_transition();
  clock_seek(0);
  seeks_seen = clock_seek_count;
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
  framed = true;
  follow_cuts();
  follow_seeks();
  timeline_state_t& t = timeline_state;
  // An empty or inverted range (equal ends from the buttons, crossed handles) would restart,
  // and post every cue again, in every frame. A take holds the loop's jumps as seek lines.
  if (!t.playing || !t.loop_on || t.loop_end <= t.loop_start || eng_time_ms < t.loop_end) return;
  if (take_replays()) return;
  end_transition();
  post_cues();
  seek_to_start(true);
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

#include "control/evt_script.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/launcher.h"
#include "control/rec_line.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"

namespace {
constexpr size_t field_size = 129;  // a value's field holds at most 128 characters

int32_t saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Lines from OSC or MIDI (and what they insert) may not name files outside the data folders.
bool name_allowed(const rec_event* ev, const char* name, const char* what) {
  if (ev->origin != rec_origin_osc && ev->origin != rec_origin_midi) return true;
  if (file_name_is_confined(name)) return true;
  log_msg("script > %s refused outside the data folders: %.128s", what, name);
  return false;
}

// A script or state is far smaller; a larger file would hold the frame while it is read.
constexpr int64_t script_size_max = int64_t{16} << 20;

// Pack, then "dat/", then the working folder (where the state and snapshot folders are
// written). -1 when none holds it, or it is no regular file or too large.
int32_t load_script(const char* name, uint8_t** text) {
  *text = nullptr;
  if (!file_is_absolute(name) && file_exists(name))
    return file_load_max(name, text, 0, script_size_max);
  return file_load_max(name, text, 1, script_size_max);
}

// A chain of nested inserts logs once.
rec_walk_log_t depth_log{};

// Every line of a loaded file becomes an event from the event's time on; "eof" ends it.
void insert_file(rec_event* ev, bool own_base) {
  if (!ev->value || !ev->value[0]) return;
  if (!name_allowed(ev, ev->value, "insert")) return;
  // A script that inserts itself (or a ring of them) would insert within one walk for ever.
  if (ev->depth >= rec_insert_depth_max) {
    if (rec_walk_log_due(&depth_log))
      log_msg("script > inserts nested deeper than %d in one frame: %.128s skipped",
              rec_insert_depth_max, ev->value);
    return;
  }
  uint8_t* text = nullptr;
  const int32_t size = load_script(ev->value, &text);
  if (size < 0) {
    log_fmt("script > can't insert %s", ev->value);
    return;
  }
  const rec_insert_marks_t outer_marks = rec_insert_marks;
  rec_insert_marks.depth = static_cast<uint8_t>(ev->depth + 1);
  if (own_base) insert_base_time = ev->time;
  int32_t t = ev->time;
  int32_t pos = 0;
  char line[rec_line_max + 1];
  bool over = false;
  while (rec_read_line(reinterpret_cast<const char*>(text), size, &pos, line, &over)) {
    if (over) {
      log_msg("! event line over %d characters: skipped", rec_line_max);
      continue;
    }
    if (rec_parse_line(&t, line, 0) == 0) break;
  }
  insert_base_time = -1;
  rec_insert_marks = outer_marks;
  file_free(text, size);
  // A script's inserts are its own; one sent live is told, as a saved state is.
  if (rec_origin_is_live(ev->origin) && !ev->loaded) log_msg("> insert < %.128s", ev->value);
}

// A time for "timeline_delete_up": a stamp, "+"/"-" an offset from the event, or ms.
int32_t target_time(const rec_event* ev, const char* v) {
  if (script_is_time(v)) return script_parse_time(v);
  if (v[0] == '+' || v[0] == '-') {
    const int64_t d = script_define_int(v + 1);
    return saturate(v[0] == '+' ? int64_t{ev->time} + d : int64_t{ev->time} - d);
  }
  return str_atoi(v);
}

bool all_digits(const char* b, const char* e) {
  if (b == e) return false;
  for (; b < e; ++b)
    if (*b < '0' || *b > '9') return false;
  return true;
}

int64_t decimal(const char* b, const char* e) {
  int64_t v = 0;
  for (; b < e; ++b)
    if (v < (int64_t{1} << 40)) v = v * 10 + (*b - '0');
  return v;
}

// A time as goto, seek and replay_loop lines give it: a stamp of digits, "+" or "-" an offset
// from `own` in milliseconds or a constant ("-$beat"), or milliseconds. False for any other text,
// which no line may take as some time it happens to read to (0, or its leading digits).
bool read_time(int32_t own, const char* text, size_t len, int32_t* out) {
  const char* b = text;
  const char* e = text + len;
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  if (e - b == 12 && script_time_digits(b)) {
    *out = script_parse_time(b);
    return true;
  }
  if (b < e && (*b == '+' || *b == '-')) {
    const std::string rest(b + 1, e);
    int32_t d = 0;
    int64_t amount = 0;
    if (rest.size() > 1 && rest[0] == '$' && script_define_find(rest.c_str(), &d)) amount = d;
    else if (all_digits(b + 1, e)) amount = decimal(b + 1, e);
    else return false;
    *out = saturate(*b == '+' ? int64_t{own} + amount : int64_t{own} - amount);
    return true;
  }
  if (!all_digits(b, e)) return false;
  *out = saturate(decimal(b, e));
  return true;
}

bool read_time(int32_t own, const char* text, int32_t* out) {
  return read_time(own, text, std::strlen(text), out);
}

// A line sent live that is refused plays no more: no seek back replays it to be refused again.
void refuse_live(rec_event* ev) {
  if (rec_origin_is_live(ev->origin) && !ev->loaded) ev->dead = 1;
}

// A goto's or seek's target: read, or refused with a line; held to what the clock holds.
bool jump_target(rec_event* ev, const char* what, int32_t* to) {
  // A line without a value ("goto") is refused like one with an empty value.
  const char* value = ev->value ? ev->value : "";
  if (!read_time(ev->time, value, to)) {
    log_msg("! %s,%.64s: no time (hh:mm:ss.mmm, +ms, -ms or ms) - the clock stays", what, value);
    refuse_live(ev);
    return false;
  }
  const int32_t held = *to < 0 ? 0 : *to > clock_time_max ? clock_time_max : *to;
  if (held != *to)
    log_msg("! %s %.64s: the clock holds 00:00:00.000 to 99:59:59.999 - set to %d", what, value,
            held);
  *to = held;
  return true;
}
}  // namespace

void evt_insert(rec_event* ev) {
  if (ev) insert_file(ev, false);
}

void evt_insert_plus(rec_event* ev) {
  if (ev) insert_file(ev, true);
}

void evt_insert_rand(rec_event* ev) {
  if (!ev || !ev->value || !ev->value[0]) return;
  if (!name_allowed(ev, ev->value, "insert_rand")) return;
  std::string pattern = ev->value;
  if (pattern.back() != '/') pattern += '/';
  pattern += "*.crs";
  // The folder under "dat/" first, else in the working folder.
  int absolute = 0;
  int n = file_count(pattern.c_str(), 0);
  if (n == 0) {
    absolute = 1;
    n = file_count(pattern.c_str(), 1);
  }
  if (n == 0) {
    log_fmt("WARNING (insert_rand) >> no *.crs files here %s", ev->value);
    return;
  }
  const char* found = file_find_nth(pattern.c_str(), eng_rand() % n, absolute, nullptr);
  if (!found) return;
  std::string name = ev->value;
  if (name.back() != '/') name += '/';
  name += found;
  // A temporary "insert" of the same time and origin.
  rec_event tmp = *ev;
  tmp.name = const_cast<char*>("insert");
  tmp.value = name.data();
  tmp.prev = tmp.next = nullptr;
  evt_insert(&tmp);
}

void evt_cmd(rec_event* ev) {
  if (!ev || !ev->value) return;
  // The stored value is trimmed in place.
  char* v = ev->value;
  size_t start = 0;
  while (v[start] == ' ' || v[start] == '\t') ++start;
  if (start) std::memmove(v, v + start, std::strlen(v + start) + 1);
  size_t n = std::strlen(v);
  while (n && (v[n - 1] == ' ' || v[n - 1] == '\t')) v[--n] = 0;
  if (!v[0] || v[0] == '#' || v[0] == ';') return;
  std::string parts = v;  // the parser cuts its line in place
  int32_t t = eng_time_ms;
  rec_parse_line(&t, parts.data(), 1);
}

int32_t evt_goto_reach(int32_t own, const char* value) {
  if (!value || !value[0]) return own;
  if (std::strcmp(value, "<realtime>") == 0 || std::strchr(value, '{')) return 0;
  int32_t to = own;
  // A text that is no time seeks nowhere.
  if (!read_time(own, value, &to)) return own;
  return to < 0 ? 0 : to > clock_time_max ? clock_time_max : to;
}

void evt_goto(rec_event* ev) {
  if (!ev) return;
  int32_t to = 0;
  if (ev->value && std::strcmp(ev->value, "<realtime>") == 0) {
    to = clock_time_of_day_ms();
  } else if (!jump_target(ev, "goto", &to)) {
    return;
  }

  // Back: what played from the target on plays again (a goto sent live stays played: it seeks
  // once; a script's goto plays again, which is its loop). Forward: what lies before the target
  // counts as played, but for the live lines due in the frame (the clock still stands there).
  // A goto after another in the same walk goes from where that one left the clock, so the list
  // stands where the clock ends up.
  const int32_t frame = rec_walk_active ? rec_walk_now : eng_time_ms;
  static uint32_t seek_walk = 0;
  const bool chained = rec_walk_active && seek_walk == rec_walk_serial;
  const int32_t from = chained ? eng_time_ms : ev->time;
  if (rec_walk_active) seek_walk = rec_walk_serial;
  if (to < from)
    rec_seek_back(to, frame);
  else
    rec_seek_forward(to - 1, frame);
  // The seek sets the fixed step's double copy too, so a jump holds under export.
  clock_seek(to);
}

void evt_seek(rec_event* ev) {
  if (!ev) return;
  int32_t to = 0;
  if (!jump_target(ev, "seek", &to)) return;
  // Forward, what lies between is passed over as a forward goto passes it, in the seek line's
  // own pass (a take's later passes come after it); back, nothing plays again (the take holds
  // what played after it).
  const int32_t frame = rec_walk_active ? rec_walk_now : eng_time_ms;
  if (to > eng_time_ms) rec_seek_forward(to - 1, frame);
  clock_seek(to);
}

void evt_forget(rec_event*) { rec_forget_live(); }

bool rec_range_loop_set(const rec_event* ev, const char* text) {
  // As written: the event's value, or the ini's key.
  const char* form = ev ? "replay_loop," : "replay_loop=";
  if (!text) text = "";
  if (std::strcmp(text, "off") == 0) {
    rec_range_loop.on = 0;
    log_msg("> replay loop < off");
    return true;
  }
  const char* comma = std::strchr(text, ',');
  if (!comma || std::strchr(comma + 1, ',')) {
    log_msg("! %s%.64s: give a start and an end (or off)", form, text);
    return false;
  }
  const int32_t own = ev ? ev->time : eng_time_ms;
  int32_t start = 0, end = 0;
  const bool start_read = read_time(own, text, static_cast<size_t>(comma - text), &start);
  if (!start_read || !read_time(own, comma + 1, &end)) {
    const std::string bad = start_read ? std::string(comma + 1) : std::string(text, comma);
    log_msg("! %s%.64s: \"%.32s\" is no time (hh:mm:ss.mmm, +ms, -ms or ms) - not taken", form, text,
            bad.c_str());
    return false;
  }
  if (start < 0 || end <= start || end > clock_time_max) {
    log_msg("! %s%.64s: the end must come after the start, within 99:59:59.999", form, text);
    return false;
  }
  rec_range_loop.start = start;
  rec_range_loop.end = end;
  rec_range_loop.on = 1;
  char from[16], to[16];
  rec_format_time(from, start);
  rec_format_time(to, end);
  log_msg("> replay loop < %s to %s", from, to);
  return true;
}

void evt_replay_loop(rec_event* ev) {
  if (ev && !rec_range_loop_set(ev, ev->value)) refuse_live(ev);
}

void evt_timeline_delete_up(rec_event* ev) {
  if (!ev) return;
  const int32_t t = ev->value && ev->value[0] ? target_time(ev, ev->value) : ev->time;
  rec_delete_after(t);
}

void evt_define(rec_event* ev) {
  if (!ev || !ev->value) return;
  char name[field_size], number[field_size];
  str_field(ev->value, name, 0, ',', 1);
  str_field(ev->value, number, 1, ',', 1);
  if (!name[0]) return;
  script_define_add(name, str_atoi(number));
}

void evt_preset(rec_event* ev) {
  if (!ev || !ev->value) return;
  char name[32];  // preset names are cut to 31 characters
  str_field(ev->value, name, 0, ',', 1);
  if (name[0]) lp_launch_by_name(name);
}

void evt_module_position(rec_event* ev) {
  if (!ev || !ev->value) return;
  module_state.position = str_field_int(ev->value, 0, ',');
  module_state.row = str_field_int(ev->value, 1, ',');
  trig_fire(2, trig_test);
}

void evt_module_instrument(rec_event* ev) {
  if (!ev || !ev->value) return;
  const int32_t n = str_field_int(ev->value, 0, ',');
  // Numbers outside the instrument table change nothing.
  if (n < 0 || n >= module_instruments) return;
  module_instrument_slot& s = module_state.instruments[n];
  char word[field_size];
  str_field(ev->value, word, 1, ',', 1);
  if (std::strcmp(word, "on") == 0) {
    s.on = 1;
    s.hit = 1;
    trig_fire(1, trig_test);
  } else if (std::strcmp(word, "note") == 0) {
    s.note = str_field_int(ev->value, 2, ',');
  } else if (std::strcmp(word, "volume") == 0) {
    s.volume = str_field_int(ev->value, 2, ',');
  }
}

void state_preset_drop(const char* path) {
  if (!path || !file_has_ext(path, "crs")) return;
  uint8_t* text = nullptr;
  const int32_t size = file_load_max(path, &text, 1, script_size_max);
  log_fmt("PRESET DROP %s", path);
  // The launcher keeps its own copy; a file that cannot be read leaves nothing pending.
  lp_set_pending_script(size >= 0 ? reinterpret_cast<const char*>(text) : nullptr);
  if (size >= 0) file_free(text, size);
}

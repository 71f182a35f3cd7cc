#include "control/rec_take.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include "control/control.h"
#include "control/launcher.h"
#include "control/rec_line.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/script_define.h"
#include "core/time_text.h"
#include "platform/plat_file.h"

int64_t rec_take_flush_bytes = int64_t{1} << 20;

namespace {
constexpr int32_t take_time_max = 100 * 3600000 - 1;  // 99:59:59.999, the last a file holds

struct take_state {
  bool on = false;
  std::string name;
  std::string text;        // not yet written
  int fd = -1;
  int64_t written = 0;     // bytes in the file
  char path[300] = {};
  bool stuck = false;      // the file took no more: the rest waits for the end
  bool held_full = false;  // lines were left out past rec_take_held_max
  int32_t written_until = 0;  // the time of the last line in the file
  // Seeks of the clock written so far, the frame's time, and the walk of the last seek (lines
  // after it in its frame are written at its target).
  uint32_t seeks_seen = 0;
  int32_t frame_now = 0;
  uint32_t seek_walk = 0;
  int32_t seek_to = 0;
  int32_t last = INT32_MIN;  // the time of the last line
  int64_t lines = 0;
  bool walked = false;
  bool opened = false;   // the replay's constants are written: the run's lines follow
  bool ended = false;    // an "end" line is in the take
  // The clock_seek_count of the timeline's last seek (its start, or its loop), when it made one.
  bool timeline_seeked = false;
  bool timeline_loop = false;
  uint32_t timeline_seek = 0;
  // The line that plays now made a jump or a line that makes its own (its maker record).
  const rec_maker* jump_maker = nullptr;
  // Lines kept as notes whose products are written as they play: they made a jump, which the
  // take holds as its seek line. Held, so no other line's record takes their place.
  std::unordered_set<rec_maker*> flat;
  size_t flat_prune_at = 64;
} take;

// Line-end characters inside a text would split its line when read back.
void append_flat_line(std::string& out, const char* t) {
  for (; *t; ++t) out += (*t == '\r' || *t == '\n') ? ' ' : *t;
}

bool write_all(int fd, const std::string& s, int64_t at) {
  return plat_pwrite(fd, s.data(), static_cast<int64_t>(s.size()), at) ==
         static_cast<int64_t>(s.size());
}

// The file: dat/ first, else the working folder under the file's own name.
bool open_file() {
  take.fd = file_open(take.name.c_str(), 0, 1, take.path, sizeof take.path);
  if (take.fd >= 0) return true;
  log_fmt("error saving records to %s", take.path[0] ? take.path : take.name.c_str());
  const char* base = take.name.c_str();
  for (const char* c = base; *c; ++c)
    if (*c == '/' || *c == '\\') base = c + 1;
  if (base[0]) take.fd = file_open(base, 0, 0, take.path, sizeof take.path);
  if (take.fd >= 0) return true;
  log_fmt("error saving records to %s", take.path[0] ? take.path : base);
  return false;
}

// What waits goes to the file; a file that takes no more keeps what it has whole (cut back to
// its last line) and the rest waits for the end of the run.
void flush() {
  if (take.text.empty() || take.stuck) return;
  if (take.fd < 0 && !open_file()) {
    take.stuck = true;
    return;
  }
  if (write_all(take.fd, take.text, take.written)) {
    take.written += static_cast<int64_t>(take.text.size());
    take.text.clear();
    take.written_until = take.last;
    return;
  }
  plat_truncate_fd(take.fd, take.written);
  char until[16];
  rec_format_time(until, take.written_until < 0 ? 0 : take.written_until);
  log_msg("error saving records to %s - the take there ends at %s; the rest is saved at the end "
          "of the run",
          take.path, until);
  take.stuck = true;
}

void add_line(int32_t t, const char* name, const char* value, bool comment);
void add_text(int32_t t, std::string line, const char* name);

// A take is replayed as it went, its jumps by its seek lines alone: a replay loop armed where it
// is replayed (the ini's "replay_loop=") would jump again, so the take's first line ends it, at
// 0 whenever the run's first line came: a loop that ends before that line would never reach it.
void open_run() {
  take.opened = false;
  add_line(0, "replay_loop", "off", false);
}

void add_line(int32_t t, const char* name, const char* value, bool comment) {
  if (take.opened) open_run();
  if (t < 0 || t > take_time_max) {
    const int32_t kept = t < 0 ? 0 : take_time_max;
    log_msg("! record time %d of \"%s\" saved as %d", t, name, kept);
    t = kept;
  }
  char stamp[16];
  rec_format_time(stamp, t);
  std::string line = comment ? "# " : "";
  line += stamp;
  line += ',';
  append_flat_line(line, name);
  if (value) {
    line += ',';
    append_flat_line(line, value);
  }
  add_text(t, std::move(line), name);
}

// A line made (its time `t` within the bounds) into the text.
void add_text(int32_t t, std::string line, const char* name) {
  // A longer line could not be read back whole.
  if (line.size() > static_cast<size_t>(rec_line_max)) {
    log_msg("! record line of \"%.40s\" over %d characters: not saved", name, rec_line_max);
    return;
  }
  if (take.stuck && static_cast<int64_t>(take.text.size()) > rec_take_held_max) {
    if (!take.held_full)
      log_msg("!! take: more than %lld bytes wait for a file - the rest of the run is left out",
              static_cast<long long>(rec_take_held_max));
    take.held_full = true;
    return;
  }
  take.text += line;
  take.text += "\r\n";
  ++take.lines;
  take.last = t;
  if (static_cast<int64_t>(take.text.size()) >= rec_take_flush_bytes) flush();
}

// A jump of the clock since the last line: one "seek" line at the frame it happened in, or at
// `own`, the time of the replayed take's seek line that made it (a take of a take seeks where the
// take did, not a frame later). When the timeline made it, a note says so first: the replay's
// timeline moves its music there.
void note_seeks(int32_t own = INT32_MIN) {
  if (clock_seek_count == take.seeks_seen) return;
  take.seeks_seen = clock_seek_count;
  char to[16];
  rec_format_time(to, clock_seek_target);
  const int32_t when = own != INT32_MIN ? own : take.frame_now;
  const int32_t at = when > take.last ? when : take.last;
  if (take.timeline_seeked && take.timeline_seek == clock_seek_count) {
    const int32_t kept = at < 0 ? 0 : at > take_time_max ? take_time_max : at;
    if (take.opened) open_run();
    char stamp[16];
    rec_format_time(stamp, kept);
    const char* what = take.timeline_loop ? rec_take_timeline_loops : rec_take_timeline_starts;
    add_text(kept, std::string("# ") + stamp + what, "timeline");
  }
  add_line(at, "seek", to, false);
  take.seek_walk = rec_walk_active ? rec_walk_serial : 0;
  take.seek_to = clock_seek_target;
  take.last = clock_seek_target;
}

bool named(const rec_event* e, const char* n) { return e->name && std::strcmp(e->name, n) == 0; }

bool one_of(const char* name, std::initializer_list<const char*> names) {
  if (!name) return false;
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// Lines that move the clock or arm the loop when they play.
bool jump_name(const char* name) { return one_of(name, {"goto", "seek", "replay_loop"}); }
// Lines that make lines of their own when they play (what those make is not seen yet).
bool maker_name(const char* name) {
  return one_of(name, {"cmd", "insert", "insert+", "insert_rand", "preset", "trigger"});
}

// Whether a launched text holds a line that jumps or makes lines.
bool text_jumps(const char* text) {
  if (!text) return false;
  const int32_t size = static_cast<int32_t>(strnlen(text, INT32_MAX));
  int32_t pos = 0;
  char line[rec_line_max + 1];
  bool over = false;
  while (rec_read_line(text, size, &pos, line, &over)) {
    const char* p = line;
    if (script_is_time(p) && p[12] == ',') p += 13;
    else if (p[0] == '+') p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : "";
    const char* comma = std::strchr(p, ',');
    const std::string name = comma ? std::string(p, comma) : std::string(p);
    if (jump_name(name.c_str()) || maker_name(name.c_str())) return true;
  }
  return false;
}

bool is_flat(rec_maker* m) { return m && take.flat.count(m) != 0; }

void hold_flat(rec_maker* m) {
  if (!m || !take.flat.insert(m).second) return;
  rec_maker_hold(m);
  if (take.flat.size() < take.flat_prune_at) return;
  // Records no line or product holds any more are let go.
  for (auto it = take.flat.begin(); it != take.flat.end();) {
    if ((*it)->refs == 1) {
      rec_maker_drop(*it);
      it = take.flat.erase(it);
    } else {
      ++it;
    }
  }
  take.flat_prune_at = take.flat.size() * 2 < 64 ? 64 : take.flat.size() * 2;
}

void drop_flat() {
  for (rec_maker* m : take.flat) rec_maker_drop(m);
  take.flat.clear();
}

// The time a line that played is written at: where it played, after the last line.
int32_t line_time(const rec_event* e) {
  int32_t t = e->time;
  if (take.seek_walk && take.seek_walk == rec_walk_serial) t = take.seek_to;
  else if (t < take.last) t = rec_walk_active && rec_walk_now >= take.last ? rec_walk_now : take.last;
  return t;
}
}  // namespace

void rec_take_begin(const char* name) {
  drop_flat();
  take = take_state{};
  take.on = name && name[0];
  if (!take.on) {
    log_fmt("error saving records to %s", "");
    return;
  }
  take.name = name;
  // The heading first: the replay knows the file for a take by it (it counts as no line).
  take.text = std::string(rec_take_heading) + "\r\n";
  take.seeks_seen = clock_seek_count;
  take.frame_now = eng_time_ms;
  // The replay's constants, which its lines may name.
  for (int i = 0; i < script_define_count(); ++i) {
    int32_t v = 0;
    const char* d = script_define_row(i, &v);
    if (!d) break;
    std::string value = d[0] == '$' ? d + 1 : d;
    value += ',' + std::to_string(v);
    add_line(0, "$define", value.c_str(), false);
  }
  take.last = INT32_MIN;
  take.opened = true;
}

bool rec_take_active() { return take.on; }

int64_t rec_take_lines() { return take.on ? take.lines : 0; }

void rec_take_walk(int32_t now) {
  rec_piece_feed();
  take.jump_maker = nullptr;
  if (!take.on) return;
  // The clock's settings before the first frame are the run's start, not a jump.
  if (!take.walked) take.seeks_seen = clock_seek_count;
  take.walked = true;
  note_seeks();
  take.frame_now = now;
}

void rec_take_made(const rec_event* e) {
  if (!take.on || !e || !e->made_by || !rec_walk_active) return;
  if (jump_name(e->name) || maker_name(e->name)) take.jump_maker = e->made_by;
}

void rec_take_played(const rec_event* e) {
  rec_piece_played(e);
  if (!take.on || !e || !e->name) return;
  const bool made_jump = e->own && e->own == take.jump_maker;
  take.jump_maker = nullptr;
  // The clock's jump is written as a seek line; a goto that made it stands before it as a note.
  if (named(e, "seek") || named(e, "goto")) {
    if (e->made_by && !e->hold_walk && !is_flat(e->made_by)) {
      note_seeks();
      return;
    }
    if (named(e, "goto")) add_line(line_time(e), e->name, e->value, true);
    note_seeks(named(e, "seek") ? line_time(e) : INT32_MIN);
    return;
  }
  note_seeks();
  // Its line is in the take and makes it again; a trigger's event is kept (the trigger's line
  // is kept as a note only: what fires it may not come again), and so is what a line kept as a
  // note made.
  if (e->made_by && !e->hold_walk && !is_flat(e->made_by)) return;
  // Notes: what changes the list itself would cut the take's own lines; what arms the loop would
  // jump again beside the take's seek lines; a line that made a jump (or lines of their own that
  // may) would make it again, so what it made is written instead, as it plays.
  bool note = named(e, "timeline_delete_up") || named(e, "trigger") || named(e, "replay_loop");
  if (!note && maker_name(e->name) &&
      (made_jump || (named(e, "preset") && text_jumps(lp_pending_script)))) {
    note = true;
    hold_flat(e->own);
  }
  if (!note && named(e, "end")) take.ended = true;
  add_line(line_time(e), e->name, e->value, note);
}

void rec_take_recorded(const rec_event* e) {
  if (!take.on || !e || !e->name || !rec_origin_is_live(e->origin)) return;
  if (e->made_by) return;
  note_seeks();
  add_line(e->time < take.last ? take.last : e->time, e->name, e->value, false);
}

void rec_take_timeline_seek(bool loop) {
  take.timeline_seeked = true;
  take.timeline_loop = loop;
  take.timeline_seek = clock_seek_count;
}

void rec_take_end() {
  rec_piece_close();
  rec_replay_take_end();
  if (!take.on) return;
  note_seeks();
  // The replay ends where the run ended.
  if (!take.ended) {
    const int32_t at = eng_time_ms > take.last ? eng_time_ms : take.last;
    add_line(at < 0 ? 0 : at, "end", nullptr, false);
  }
  drop_flat();
  take.text += "EOF";
  flush();
  if (!take.stuck) {
    const bool closed = plat_close(take.fd) == 0;
    take.fd = -1;
    if (closed) {
      log_fmt("> records < the take is saved as %s", take.path);
      take.on = false;
      return;
    }
    log_fmt("error saving records to %s", take.path);
    take.on = false;
    return;
  }
  // The file took no more (or none could be made): the rest into a file of its own.
  const bool had_file = take.fd >= 0;
  if (had_file) plat_close(take.fd);
  take.fd = -1;
  if (had_file && take.written == 0) plat_unlink(take.path);
  const std::string rest = std::move(take.text);
  const std::string first = had_file && take.written > 0 ? take.path : "";
  take.text.clear();
  take.stuck = false;
  take.written = 0;
  take.text = rest;
  if (open_file() && write_all(take.fd, take.text, 0) && plat_close(take.fd) == 0) {
    take.fd = -1;
    if (first.empty())
      log_fmt("> records < the take is saved as %s instead", take.path);
    else
      log_msg("> records < the rest of the take (after %s) is saved as %s", first.c_str(), take.path);
  } else {
    if (take.fd >= 0) {
      plat_close(take.fd);
      plat_unlink(take.path);
    }
    take.fd = -1;
    log_msg(first.empty() ? "!! the take could not be saved !!"
                          : "!! the rest of the take could not be saved !!");
  }
  take.on = false;
}

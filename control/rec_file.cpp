// Time stamps and the records file: the text form of the record list.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/control.h"
#include "control/rec_index.h"
#include "control/rec_line.h"
#include "control/rec_take.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/script_define.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/plat_file.h"

namespace {
constexpr int32_t time_max = 100 * 3600000 - 1;  // 99:59:59.999, the last time a file can hold

// The number formed by the digits right after the text's start (0 when none; saturates).
int32_t leading_digits(const char* s, const char* end) {
  int64_t v = 0;
  for (; s < end && *s >= '0' && *s <= '9'; ++s)
    if (v < INT32_MAX) v = v * 10 + (*s - '0');
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t add_saturated(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

// The whole take into a new file (never over another); a write that fails removes what it
// cut, so no short take is left to be replayed. `tried` names the file it made or tried.
bool write_take(const char* name, int in_dat, const std::string& text, char* tried,
                size_t tried_size) {
  const int fd = file_open(name, 0, in_dat, tried, tried_size);
  if (fd < 0) return false;
  bool ok = plat_write(fd, text.data(), static_cast<int64_t>(text.size())) ==
            static_cast<int64_t>(text.size());
  if (plat_close(fd) != 0) ok = false;
  if (!ok && tried[0]) plat_unlink(tried);
  return ok;
}

// Line-end characters inside a text would split its line when read back.
void append_flat(std::string& out, const char* t) {
  for (; *t; ++t) out += (*t == '\r' || *t == '\n') ? ' ' : *t;
}
}  // namespace

int64_t rec_whole_max = file_max_text;
int32_t rec_piece_lines = 65536;
int32_t rec_piece_frame_lines = 4096;
int64_t rec_piece_read_step = int64_t{1} << 20;

namespace {
// What the loader knows of the replay: whether it is a take (its first line is the heading),
// and the seek lines of it that the timeline's start or loop made in the run (by their place
// in the list: a take's seek lines are never two at one place), with whether it was the loop.
struct replay_t {
  bool first = true;   // the next line read is the file's first
  bool take = false;
  // Of a take: its last line read so far, its "end" lines, and whether it has ended (its last
  // line or an "end" line played or was passed over). They stand while the list is not cut.
  rec_event* last = nullptr;
  bool last_done = false;  // it has played or was passed over (then it may be freed)
  int32_t last_time = 0;
  struct end_line {
    const rec_event* e;
    uint32_t run;
    int32_t time;
  };
  std::vector<end_line> ends;
  uint32_t cuts = 0;
  bool over = false;
  int timeline_note = 0;  // the last line read was the timeline's note: 1 its start, 2 its loop
  std::map<std::pair<uint32_t, int32_t>, bool> timeline_seeks;
  uint32_t seek_count = 0;  // clock_seek_count after the last of them played
  int32_t seek_to = 0;
} replay;

void replay_reset() {
  replay = replay_t{};
}

// A line too long to read: it was the file's first all the same, and stands between a note and
// the line after it.
void skipped_line() {
  replay.first = false;
  replay.timeline_note = 0;
}

// A note the take writer puts before a seek line the timeline made: 1 its start, 2 its loop.
int timeline_note(const char* line) {
  if (line[0] != '#' || line[1] != ' ' || !script_is_time(line + 2)) return 0;
  const char* rest = line + 14;
  if (std::strcmp(rest, rec_take_timeline_starts) == 0) return 1;
  if (std::strcmp(rest, rec_take_timeline_loops) == 0) return 2;
  return 0;
}

// One line of a records file (as rec_read_line gives it) into the list at the running time.
// False at "eof". `whole`: a file read at once, whose lines are kept once played (a seek back
// replays them); else a piece, whose lines go once played, as any line made once. `made` gets
// the event added (null when none).
bool load_line(char* line, int32_t* running, bool whole, rec_event** made) {
  *made = nullptr;
  if (replay.first) {
    replay.first = false;
    replay.take = std::strcmp(line, rec_take_heading) == 0;
  }
  // The timeline's note marks the seek line right after it (and no other line).
  const int note = replay.timeline_note;
  replay.timeline_note = replay.take ? timeline_note(line) : 0;
  if (std::strcmp(line, "eof") == 0) return false;
  if (!line[0] || line[0] == '#' || line[0] == ';') return true;
  char* part = line;
  if (script_is_time(line) && line[12] == ',' && !script_time_digits(line)) {
    log_msg("! time stamp %.12s is not all digits: line skipped", line);
    return true;
  }
  if (script_is_time(line) && line[12] == ',') {
    *running = script_parse_time(line);
    part = line + 13;
  } else if (line[0] == '+') {
    char* comma = std::strchr(line, ',');
    char* end = comma ? comma : line + std::strlen(line);
    const char saved = *end;
    *end = 0;
    int32_t amount = 0;
    if (!script_define_find(line + 1, &amount)) amount = leading_digits(line + 1, end);
    *end = saved;
    *running = add_saturated(*running, amount);
    // "+amount" alone only moves the running time.
    if (!comma) return true;
    part = comma + 1;
  }
  char* comma = std::strchr(part, ',');
  const char* value = nullptr;
  if (comma) {
    *comma = 0;
    value = comma + 1;
  }
  rec_event* e = rec_append(*running, part, value, 0);
  if (!e) return true;
  if (replay.take) {
    replay.last = e;
    replay.last_done = false;
    replay.last_time = e->time;
    if (std::strcmp(part, "end") == 0) replay.ends.push_back({e, e->run, e->time});
  }
  if (note && std::strcmp(part, "seek") == 0) replay.timeline_seeks[{e->run, e->time}] = note == 2;
  // A take's seek line stays: the passes after it wait until it has played.
  if (!whole && std::strcmp(part, "seek") != 0) e->loaded = 0;
  if (std::strcmp(part, "$define") == 0) {
    rec_event_set_played(e, 1);
    if (value) {
      char name[script_define_name_size], number[32];
      str_field(value, name, 0, ',', 1);
      str_field(value, number, 1, ',', 1);
      script_define_add(name, str_atoi(number));
    }
  }
  *made = e;
  return true;
}

// --- A file read a little at a time ---------------------------------------------------------
// Its lines come out exactly as rec_read_line gives them from the whole text: a line is handed
// to it only once its end (and the byte after a CR) is held, and one longer than rec_line_max
// is passed over as it comes in, however long it is.

struct line_source {
  int fd = -1;
  int64_t left = 0;      // bytes of the file not read yet
  std::string buf;       // read, from one byte before `pos` on
  int32_t pos = 0;
  bool skipping = false;  // inside a line over rec_line_max
  bool ended = false;     // the text ended (a read failed, 0x0F, UTF-16)
  bool zero = false;      // a zero byte was read (no text the engine writes holds one)
  bool stop_at_zero = false;  // it ends the text
  bool failed = false;    // a read failed before the end
};

void source_close(line_source& s) {
  if (s.fd >= 0) plat_close(s.fd);
  s = line_source{};
}

bool at_end(const line_source& s) { return s.left <= 0; }

// More bytes into the buffer, at most `*budget`; false when none came.
bool source_read(line_source& s, int64_t* budget) {
  if (s.left <= 0 || *budget <= 0) return false;
  // What was taken goes, but for the byte before the next line (so no later line reads as
  // the text's first).
  if (s.pos > 1) {
    s.buf.erase(0, static_cast<size_t>(s.pos - 1));
    s.pos = 1;
  }
  int64_t want = rec_piece_read_step < s.left ? rec_piece_read_step : s.left;
  // The first read is short: a file that is no text at all shows so at its head.
  if (s.buf.empty() && want > 4096) want = 4096;
  if (want > *budget) want = *budget;
  const size_t at = s.buf.size();
  s.buf.resize(at + static_cast<size_t>(want));
  const int64_t got = plat_read(s.fd, s.buf.data() + at, want);
  if (got <= 0) {
    s.buf.resize(at);
    s.left = 0;
    s.failed = true;
    return false;
  }
  s.buf.resize(at + static_cast<size_t>(got));
  if (!s.zero && std::memchr(s.buf.data() + at, 0, static_cast<size_t>(got))) {
    s.zero = true;
    if (s.stop_at_zero) s.ended = true;
  }
  s.left -= got;
  *budget -= got;
  return true;
}

bool line_end_char(char c) { return c == '\n' || c == '\r' || c == 0x0F; }

enum class got_line { line, over, end, wait };

// The next line into `out` (rec_line_max + 1 bytes); reads `*budget` bytes at most (wait: the
// budget is spent before the line is whole).
got_line source_line(line_source& s, char* out, int64_t* budget) {
  for (;;) {
    if (s.ended) return got_line::end;
    const int32_t n = static_cast<int32_t>(s.buf.size());
    if (s.skipping) {
      int32_t j = s.pos;
      while (j < n && !line_end_char(s.buf[static_cast<size_t>(j)])) ++j;
      if (j < n && s.buf[static_cast<size_t>(j)] == '\r' && j + 1 == n && !at_end(s)) {
        s.pos = j;
      } else if (j < n) {
        s.pos = j + 1;
        if (s.buf[static_cast<size_t>(j)] == '\r' && s.pos < n && s.buf[static_cast<size_t>(s.pos)] == '\n') ++s.pos;
        s.skipping = false;
        return got_line::over;
      } else {
        s.pos = n;
        if (at_end(s)) {
          s.skipping = false;
          return got_line::over;
        }
      }
    } else if (s.pos < n) {
      // The text's first bytes tell UTF-16 and the UTF-8 mark: three are needed.
      const bool first_ready = s.pos > 0 || n >= 3 || at_end(s);
      int32_t j = s.pos;
      while (j < n && !line_end_char(s.buf[static_cast<size_t>(j)])) ++j;
      const bool whole = j < n && !(s.buf[static_cast<size_t>(j)] == '\r' && j + 1 == n && !at_end(s));
      if (first_ready && (whole || at_end(s))) {
        bool over = false;
        int32_t p = s.pos;
        if (!rec_read_line(s.buf.data(), n, &p, out, &over)) {
          s.ended = true;
          return got_line::end;
        }
        s.pos = p;
        return over ? got_line::over : got_line::line;
      }
      // No end within what one line may hold: the rest of it is passed over.
      if (first_ready && j - s.pos > rec_line_max + 1) {
        s.skipping = true;
        s.pos = j;
        continue;
      }
    } else if (at_end(s)) {
      return got_line::end;
    }
    if (!source_read(s, budget)) {
      if (!at_end(s)) return got_line::wait;
      if (s.pos >= static_cast<int32_t>(s.buf.size()) && !s.skipping) return got_line::end;
    }
  }
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

bool part_jumps(std::string_view t);

// Whether a cmd line's value makes a jump when it plays: its parts as the cmd line splits them,
// each read as a line of its own (a value that merely holds the word is no jump).
bool parts_jump(std::string_view v) {
  v = trimmed(v);
  if (v.empty() || v.front() == '#' || v.front() == ';') return false;  // the cmd line does nothing
  for (;;) {
    const size_t semi = v.find(';');
    if (part_jumps(v.substr(0, semi))) return true;
    if (semi == std::string_view::npos) return false;
    v.remove_prefix(semi + 1);
  }
}

// Whether one line (or one part of a cmd line) makes a jump of its own: a goto, a replay_loop
// that is not "off", a cmd line with such a part, a trigger whose text names one. (Read for
// every line of a large file before it plays: no copies.)
bool part_jumps(std::string_view t) {
  t = trimmed(t);
  if (t.empty() || t.front() == '#' || t.front() == ';') return false;
  if (t.size() > 12 && t[12] == ',' && script_is_time(t.data())) {
    t.remove_prefix(13);
  } else if (t.front() == '+') {
    const size_t c = t.find(',');
    t.remove_prefix(c == std::string_view::npos ? t.size() : c + 1);
  }
  const size_t comma = t.find(',');
  const std::string_view name = trimmed(t.substr(0, comma));
  const std::string_view value = comma == std::string_view::npos ? std::string_view() : t.substr(comma + 1);
  if (name == "goto") return true;
  if (name == "replay_loop") return comma == std::string_view::npos || trimmed(value) != "off";
  if (name == "cmd") return comma != std::string_view::npos && parts_jump(value);
  return name == "trigger" && (value.find("goto") != std::string_view::npos ||
                               value.find("replay_loop") != std::string_view::npos);
}

bool line_jumps(const char* line) { return part_jumps(line); }

// --- The replay read in pieces ----------------------------------------------------------------
struct pieces_t {
  bool on = false;       // lines wait in the file
  bool retire = false;   // a pass left by a seek back lets its played lines go
  line_source src;
  std::string name;
  int32_t running = 0;
  uint32_t cuts = 0;  // rec_list.cuts after the last piece: another value, the list was cut
  // The line a quarter of a piece before the last read (run, time), the last read, and the
  // furthest file line that played.
  uint32_t mark_run = 0, last_run = 0, at_run = 0;
  int32_t mark_time = 0, last_time = 0, at_time = INT32_MIN;
  // Lines read and lines of the file played: the difference bounds what waits in the list.
  int64_t read = 0, played = 0;
  bool full_told = false;
  // The piece being read over frames: its lines still owed, those read, the line that is its
  // mark, and the bytes it may still read.
  int32_t owed = 0, got = 0, mark_at = 0;
  int64_t budget = 0;
  // A forward seek of the file in run `skip_run` passed over its time before `skip_to`: the lines
  // of that run a later piece brings before it are passed over too, as a whole read passes them.
  bool skip = false;
  uint32_t skip_run = 0;
  int32_t skip_to = 0;
  // A seek back in run `retire_run` at `retire_to` ended its pass: its played lines up to there
  // are let go a share a frame, from `retire_from` on, while the run is the last read (once a
  // later piece follows it, the pass counts as ended and the sweep takes it).
  bool retiring = false;
  uint32_t retire_run = 0;
  int32_t retire_from = 0, retire_to = 0;
} pieces;

void retire_some() {
  if (!pieces.retiring) return;
  if (pieces.last_run != pieces.retire_run || rec_list.cuts != pieces.cuts) {
    pieces.retiring = false;
    return;
  }
  int32_t n = 0;
  rec_event* x = rec_index_first_from(pieces.retire_run, pieces.retire_from);
  for (; x && x != rec_list.tail && x->run == pieces.retire_run && x->time <= pieces.retire_to; x = x->next) {
    // A frame lets go what it frees at most (a group at one time whole).
    if (n >= rec_closed_free_max && x->time != x->prev->time) break;
    ++n;
    if (x->origin == rec_origin_file && !x->loaded && !x->made_by && rec_is_played(x)) x->dead = 1;
  }
  if (!x || x == rec_list.tail || x->run != pieces.retire_run || x->time > pieces.retire_to) {
    pieces.retiring = false;
    return;
  }
  pieces.retire_from = x->time;
}

// Whether `e` is still in the list at (run, time): a line a pass that ended left unplayed (one a
// seek line edited by hand stands before) is freed with it.
bool still_held(const rec_event* e, uint32_t run, int32_t time) {
  for (const rec_event* x = rec_index_first_from(run, time);
       x && x != rec_list.tail && x->run == run && x->time == time; x = x->next)
    if (x == e) return true;
  return false;
}

// A take ends after its last line as at an "end" line: when that line, or an "end" line, has
// played or a jump passed over it (then nothing of the take is left to play).
// `e`: the line that played (only a jump passes lines over); null: lines came in.
void take_over_check(const rec_event* e) {
  if (!replay.take || replay.over || rec_list.cuts != replay.cuts) return;
  if (e && e != replay.last && e->jump == rec_jump_none &&
      !(e->origin == rec_origin_file && e->name && std::strcmp(e->name, "end") == 0))
    return;
  bool ended = false;  // (an "end" line that played has ended the run itself)
  for (const auto& x : replay.ends) ended = ended || (still_held(x.e, x.run, x.time) && rec_is_played(x.e));
  if (replay.last && !replay.last_done) replay.last_done = e == replay.last || rec_is_played(replay.last);
  const bool last = !ended && !pieces.on && replay.last_done;
  if (!ended && !last) return;
  replay.over = true;
  if (last) {
    char at[16];
    rec_format_time(at, replay.last_time < 0 ? 0 : replay.last_time);
    log_msg("> REPLAY < the take has no \"end\" line: it ends after its last line (%s)", at);
  }
  eng_state = 2;
}

bool before(uint32_t run_a, int32_t time_a, uint32_t run_b, int32_t time_b) {
  return run_a < run_b || (run_a == run_b && time_a < time_b);
}

// Bytes one piece reads at most, so a frame never waits on a long read.
constexpr int64_t piece_bytes_max = int64_t{16} << 20;

// The file is read to its end: its passes still retire as they are left.
void file_read_out() {
  if (pieces.src.failed)
    log_msg("! %.128s could not be read on: its lines end here", pieces.name.c_str());
  source_close(pieces.src);
  pieces.on = false;
}

// Reads on in the piece being read: the rest of it `at_once`, else rec_piece_frame_lines lines
// at most (passed over or not); a new piece starts when none is owed. A piece is read over
// several frames, so no frame pays for the whole of it.
void read_piece(bool at_once) {
  // Room below the list's bound (live lines may fill it meanwhile).
  const int32_t room = rec_list_max - rec_list.count - 1;
  if (room <= 0) {
    if (!pieces.full_told)
      log_msg("! record list full: the next lines of %.128s wait for room", pieces.name.c_str());
    pieces.full_told = true;
    return;
  }
  pieces.full_told = false;
  if (pieces.owed <= 0) {
    const int32_t want = rec_piece_lines < room ? rec_piece_lines : room;
    pieces.owed = want;
    pieces.got = 0;
    pieces.mark_at = want - want / 4;
    pieces.budget = piece_bytes_max;
  }
  const uint8_t outer_origin = rec_insert_origin;
  rec_insert_origin = rec_origin_file;
  char line[rec_line_max + 1];
  int32_t taken = 0;  // and the lines passed over at once, which the list holds until swept
  while (pieces.owed > 0 && taken < room && (at_once || taken < rec_piece_frame_lines)) {
    const got_line g = source_line(pieces.src, line, &pieces.budget);
    if (g == got_line::wait) {
      pieces.owed = 0;  // its bytes are spent: the next piece goes on from here
      break;
    }
    if (g == got_line::end) {
      file_read_out();
      break;
    }
    if (g == got_line::over) {
      log_msg("! records line over %d characters: skipped", rec_line_max);
      skipped_line();
      continue;
    }
    rec_event* e = nullptr;
    if (!load_line(line, &pieces.running, false, &e)) {
      file_read_out();
      break;
    }
    if (!e) continue;
    ++taken;
    ++pieces.read;
    if (pieces.skip && e->run != pieces.skip_run) pieces.skip = false;
    // Passed over at once, it waits for nothing: the piece reads on to the lines that wait.
    if (pieces.skip && e->time < pieces.skip_to) {
      if (!rec_is_played(e)) rec_event_set_played(e, 1);
      ++pieces.played;
      continue;
    }
    --pieces.owed;
    ++pieces.got;
    pieces.last_run = e->run;
    pieces.last_time = e->time;
    if (pieces.got == pieces.mark_at || pieces.got == 1) {
      pieces.mark_run = e->run;
      pieces.mark_time = e->time;
    }
  }
  if (!pieces.on) pieces.owed = 0;
  rec_insert_origin = outer_origin;
  pieces.cuts = rec_list.cuts;
}

// A file too large to read at once: read in pieces when it is a take (no line of it jumps on
// its own), else refused as before. True when it is read so.
bool open_pieces(const char* name, int fd, int64_t size) {
  // The whole file is looked through once: a goto met late would find its target gone. That
  // takes seconds for a large one, before the first frame: the log says why.
  log_msg("> REPLAY < %.128s holds %lld bytes, more than %lld read at once: reading it through "
          "for a line that jumps",
          name, static_cast<long long>(size), static_cast<long long>(rec_whole_max));
  line_source scan;
  scan.fd = fd;
  scan.left = size;
  scan.stop_at_zero = true;
  char line[rec_line_max + 1];
  bool take = true;
  int64_t budget = INT64_MAX;
  for (;;) {
    const got_line g = source_line(scan, line, &budget);
    if (g == got_line::end || g == got_line::wait || scan.zero) break;
    if (g == got_line::line && std::strcmp(line, "eof") == 0) break;
    if (g == got_line::line && line_jumps(line)) {
      take = false;
      break;
    }
  }
  const bool zero = scan.zero;
  source_close(scan);
  if (!take || zero) {
    log_msg("! %.128s is no take (%s): a script is read whole", name,
            zero ? "it holds a zero byte" : "a line of it jumps on its own");
    return false;
  }
  pieces.src.fd = file_open_read(name);
  if (pieces.src.fd < 0) return false;
  pieces.src.left = size;
  pieces.on = true;
  pieces.retire = true;
  pieces.name = name;
  log_msg("> REPLAY < %.128s holds %lld bytes, more than %lld read at once: a take, read in "
          "pieces as it plays",
          name, static_cast<long long>(size), static_cast<long long>(rec_whole_max));
  read_piece(true);
  return true;
}
}  // namespace


bool rec_piece_active() { return pieces.on; }

bool rec_replay_is_take() { return replay.take; }

void rec_replay_take_end() { replay_reset(); }

uint32_t rec_replay_timeline_seek(int32_t* target) {
  if (target) *target = replay.seek_to;
  return replay.seek_count;
}

void rec_piece_close() {
  source_close(pieces.src);
  pieces = pieces_t{};
}

namespace {
void piece_played(const rec_event* e) {
  if (!e || e->origin != rec_origin_file) return;
  // A seek line of a take that the timeline's start or loop made: the timeline's music follows
  // it, and a take of this replay notes it again.
  if (!replay.timeline_seeks.empty() && !e->made_by && e->name && std::strcmp(e->name, "seek") == 0) {
    const auto it = replay.timeline_seeks.find({e->run, e->time});
    if (it != replay.timeline_seeks.end()) {
      replay.seek_count = clock_seek_count;
      replay.seek_to = clock_seek_target;
      rec_take_timeline_seek(it->second);
      // Read in pieces, the pass it ends is never played again: its mark goes with it.
      if (pieces.retire) replay.timeline_seeks.erase(it);
    }
  }
  if (!pieces.retire) return;
  // A list cut or emptied holds the file's lines no more (the next walk's feed says so).
  if (rec_list.cuts != pieces.cuts) return;
  // A line of the file itself (not what a line or a macro made).
  const bool own = !e->made_by && !e->hold_walk && !e->remade && !e->family;
  if (own) ++pieces.played;
  if (before(pieces.at_run, pieces.at_time, e->run, e->time)) {
    pieces.at_run = e->run;
    pieces.at_time = e->time;
  }
  // A seek back ends its pass: the take plays on in the next, and no seek returns to this one
  // (a live one acts on the pass the clock is in), so its played lines go as the sweep comes.
  if (!own || eng_time_ms == e->time || std::strcmp(e->name, "seek") != 0) return;
  // Forward, what of its run the file still holds before the clock is passed over as it comes.
  if (eng_time_ms > e->time) {
    if (pieces.on && e->run == pieces.last_run) {
      pieces.skip = true;
      pieces.skip_run = e->run;
      pieces.skip_to = eng_time_ms;
    }
    return;
  }
  if (e->run != pieces.last_run) return;
  pieces.retiring = true;
  pieces.retire_run = e->run;
  pieces.retire_from = INT32_MIN;
  pieces.retire_to = e->time;
  retire_some();
}
}  // namespace

void rec_piece_played(const rec_event* e) {
  piece_played(e);
  take_over_check(e);
}

void rec_piece_seek(uint32_t first_run, uint32_t last_run, int32_t target, bool forward) {
  if (!pieces.on || pieces.last_run < first_run || pieces.last_run > last_run) return;
  const bool held = pieces.skip && pieces.skip_run == pieces.last_run;
  if (forward) {
    if (held && pieces.skip_to >= target) return;
    pieces.skip = true;
    pieces.skip_run = pieces.last_run;
    pieces.skip_to = target;
  } else if (held && target < pieces.skip_to) {
    pieces.skip_to = target;
  }
}

void rec_piece_feed() {
  if (!pieces.retire) return;
  // A list cut or emptied (the timeline stopped, "timeline_delete_up") drops the rest.
  if (rec_list.cuts != pieces.cuts) {
    if (pieces.on)
      log_msg("> REPLAY < the list was cut: the rest of %.128s is not read", pieces.name.c_str());
    rec_piece_close();
    return;
  }
  retire_some();
  if (!pieces.on) return;
  // Due when the playback has played all there is; or, while no more than two pieces wait, when
  // it has passed the mark or the clock the last line read in its stretch (a jump passed the
  // mark over).
  const bool near = !before(pieces.at_run, pieces.at_time, pieces.mark_run, pieces.mark_time) ||
                    (pieces.at_run >= pieces.last_run && eng_time_ms >= pieces.last_time);
  const bool room = pieces.read - pieces.played < int64_t{2} * rec_piece_lines;
  // The playback has played all there is: the rest of the piece at once, else a share a frame.
  if (rec_marks_of(rec_list.runs).hint == rec_list.tail)
    read_piece(true);
  else if (pieces.owed > 0 || (near && room))
    read_piece(false);
  take_over_check(nullptr);
}

int rec_load_text(const char* text, int32_t size) {
  rec_clear();
  replay_reset();
  const uint8_t outer_origin = rec_insert_origin;
  rec_insert_origin = rec_origin_file;
  int32_t pos = 0;
  int32_t running = 0;
  char line[rec_line_max + 1];
  bool over = false;
  while (rec_read_line(text, size, &pos, line, &over)) {
    if (over) {
      log_msg("! records line over %d characters: skipped", rec_line_max);
      skipped_line();
      continue;
    }
    rec_event* e = nullptr;
    if (!load_line(line, &running, true, &e)) break;
  }
  rec_insert_origin = outer_origin;
  replay.cuts = rec_list.cuts;
  return 1;
}

namespace {
// A take replayed: the timeline leaves to it what it holds.
int loaded(const char* name) {
  replay.cuts = rec_list.cuts;
  if (replay.take)
    log_msg("> REPLAY < %.128s is a take: the timeline posts no cues and makes no jumps of its own", name);
  return 1;
}
}  // namespace

int rec_load_file(const char* name) {
  rec_clear();
  rec_piece_close();
  replay_reset();
  if (!name) return 0;
  // Larger than a whole read may take: a take is read in pieces.
  const int fd = file_open_read(name);
  if (fd >= 0) {
    const int64_t size = file_is_absolute(name) ? plat_file_size_fd(fd) : file_size(name);
    // (A file of the data pack, read where the pack holds it, is never that large.)
    if (size > rec_whole_max && plat_tell(fd) == 0) {
      const uint8_t outer_origin = rec_insert_origin;
      rec_insert_origin = rec_origin_file;
      const bool read = open_pieces(name, fd, size);
      rec_insert_origin = outer_origin;
      if (read) return loaded(name);
    } else {
      plat_close(fd);
    }
  }
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max(name, &buf, 0, rec_whole_max);
  if (size < 0) return 0;
  rec_load_text(reinterpret_cast<const char*>(buf), size);
  file_free(buf, size);
  return loaded(name);
}

void rec_save_file(const char* name) {
  std::string text;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
    int32_t t = e->time;
    if (t < 0 || t > time_max) {
      const int32_t kept = t < 0 ? 0 : time_max;
      log_msg("! record time %d of \"%s\" saved as %d", t, e->name, kept);
      t = kept;
    }
    char stamp[16];
    rec_format_time(stamp, t);
    std::string line = stamp;
    line += ',';
    append_flat(line, e->name);
    if (e->value) {
      line += ',';
      append_flat(line, e->value);
    }
    // A longer line could not be read back whole.
    if (line.size() > static_cast<size_t>(rec_line_max)) {
      log_msg("! record line of \"%.40s\" over %d characters: not saved", e->name, rec_line_max);
      continue;
    }
    text += line;
    text += "\r\n";
  }
  text += "EOF";
  if (!name || !name[0]) {
    log_fmt("error saving records to %s", "");
    return;
  }
  char tried[300];
  // The loose-file folder holds it (numbered when the name is taken): the line says where.
  if (write_take(name, 1, text, tried, sizeof tried)) {
    log_fmt("> records < the take is saved as %s", tried);
    return;
  }
  log_fmt("error saving records to %s", tried[0] ? tried : name);
  // The take is not lost for a full or missing folder: the working folder gets it under the
  // file's own name (numbered when taken).
  const char* base = name;
  for (const char* c = name; *c; ++c)
    if (*c == '/' || *c == '\\') base = c + 1;
  if (base[0] && write_take(base, 0, text, tried, sizeof tried)) {
    log_fmt("> records < the take is saved as %s instead", tried);
    return;
  }
  log_fmt("error saving records to %s", tried[0] ? tried : base);
  log_msg("!! the take could not be saved !!");
}

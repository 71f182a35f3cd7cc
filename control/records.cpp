// The record list: one time-ordered list of event lines, its switches and its playback walk.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/evt_script.h"
#include "control/rec_index.h"
#include "control/rec_take.h"
#include "core/log.h"
#include "core/time_text.h"
#include "platform/plat_mem.h"

rec_list_t rec_list{{}, &rec_list.head, 1, 0, 0, 0, INT32_MAX, 0, 0, 0, INT32_MIN, 0};
int32_t rec_list_max = rec_list_max_default;
int32_t rec_seek_keep_max = rec_seek_keep_max_default;
int32_t rec_closed_free_max = rec_closed_free_max_default;
uint8_t rec_recording_on = 1;
uint8_t rec_insert_origin = rec_origin_live;
rec_insert_marks_t rec_insert_marks{};
uint32_t rec_walk_serial = 0;
int32_t rec_walk_played = 0;
uint8_t rec_walk_active = 0;
int32_t rec_walk_now = 0;
int32_t rec_fail_allocs = 0;

rec_maker* rec_insert_maker() {
  rec_insert_marks_t& m = rec_insert_marks;
  if (m.made_by) return m.made_by;
  rec_event* e = m.maker_event;
  if (!e) return nullptr;
  // Created when the line first makes something; the line holds it while it is in the list.
  if (!e->own) e->own = new rec_maker{0, 1};
  return e->own;
}

rec_maker* rec_maker_hold(rec_maker* m) {
  if (m) ++m->refs;
  return m;
}

void rec_maker_drop(rec_maker* m) {
  if (m && --m->refs == 0) delete m;
}

namespace {
void* rec_alloc(size_t n) {
  if (rec_fail_allocs > 0) {
    --rec_fail_allocs;
    return nullptr;
  }
  return std::malloc(n);
}

// A copy of the text; false when memory ran out (a null text copies as null).
bool copy_text(const char* t, char** out) {
  *out = nullptr;
  if (!t) return true;
  size_t n = std::strlen(t);
  *out = static_cast<char*>(rec_alloc(n + 1));
  if (!*out) return false;
  std::memcpy(*out, t, n + 1);
  return true;
}

bool is_named(const rec_event* e, const char* name) {
  return e->name && std::strcmp(e->name, name) == 0;
}

uint8_t jump_kind(const char* name) {
  if (!name) return rec_jump_none;
  if (std::strcmp(name, "goto") == 0) return rec_jump_goto;
  if (std::strcmp(name, "seek") == 0) return rec_jump_seek;
  if (std::strcmp(name, "replay_loop") == 0) return rec_jump_loop;
  return rec_jump_none;
}

// A line sent live that moves the clock or arms the replay loop acts once: no seek plays it
// again (a pass that played it again would jump, or arm a loop that was turned off since).
bool acts_once(const rec_event* e) {
  return e->jump != rec_jump_none && rec_origin_is_live(e->origin) && !e->loaded;
}

// A line that comes from outside the list's scripts: live input and what it makes, launches.
// The list holds these in arrival order under one bound.
bool from_outside(uint8_t origin, uint8_t loaded) {
  return !loaded && origin != rec_origin_file && origin != rec_origin_timeline;
}

// The line of the playback walk in progress (null outside one).
rec_event* playing = nullptr;

// --- Runs and passes ----------------------------------------------------------------------
// A take's seek line of each run (the run's last one): the runs after it wait until it played.
std::map<uint32_t, rec_event*>& run_seeks() {
  static std::map<uint32_t, rec_event*> m;
  return m;
}
// The runs, but the last, that end a pass with a seek line, ascending. A pass is named by the
// run that ends it; the runs after the last such run are the last pass.
constexpr uint32_t span_last = UINT32_MAX - 1;
std::vector<uint32_t>& gate_runs() {
  static std::vector<uint32_t> g;
  return g;
}
bool gates_stale = true;
size_t open_gate = 0;  // the first gate whose seek line has not played
// The last run span_of looked up and its pass: the walk asks for one run event after event.
struct span_memo_t {
  bool on;
  uint32_t run, span;
} span_memo{};

void build_gates() {
  if (!gates_stale) return;
  gates_stale = false;
  span_memo.on = false;
  auto& g = gate_runs();
  g.clear();
  for (const auto& rs : run_seeks())
    if (rs.first < rec_list.runs) g.push_back(rs.first);
  open_gate = 0;
}

uint32_t span_of(uint32_t run) {
  if (!gates_stale && span_memo.on && span_memo.run == run) return span_memo.span;
  build_gates();
  const auto& g = gate_runs();
  const auto it = std::lower_bound(g.begin(), g.end(), run);
  span_memo = {true, run, it == g.end() ? span_last : *it};
  return span_memo.span;
}
uint32_t span_first_run(uint32_t span) {
  build_gates();
  const auto& g = gate_runs();
  const auto it = span == span_last ? g.end() : std::lower_bound(g.begin(), g.end(), span);
  return it == g.begin() ? 0 : *std::prev(it) + 1;
}
uint32_t span_last_run(uint32_t span) { return span == span_last ? rec_list.runs : span; }
}  // namespace

bool rec_is_played(const rec_event* e);

namespace {
// The pass the clock is in: the first whose seek line has not played (those before it have,
// and no seek reaches back into them).
uint32_t current_span() {
  build_gates();
  const auto& g = gate_runs();
  while (open_gate < g.size()) {
    const auto rs = run_seeks().find(g[open_gate]);
    if (rs != run_seeks().end() && !rec_is_played(rs->second)) break;
    ++open_gate;
  }
  return open_gate < g.size() ? g[open_gate] : span_last;
}

// The pass a seek acts on: that of the line that seeks, else the one the clock is in.
uint32_t seek_span() {
  return rec_walk_active && playing ? span_of(playing->run) : current_span();
}

// --- Seeks, noted over each pass's time -----------------------------------------------------
// The latest seek over each stretch of a pass's time, one for live lines and one for the rest:
// a seek back covers its target and everything after it, but live lines only up to its frame's
// time (a live line stamped in or after that frame is not played again by it); a forward jump
// covers everything before its target, but live lines only after its frame's time (those due
// in the frame play in it). An event whose own flag is older than the seek over its pass and
// time reads its state from that seek.
enum op_kind : uint8_t { op_none, op_unplay, op_skip };
struct seek_op {
  uint32_t stamp;  // rec_list.pass of the seek (0: no seek)
  uint8_t kind;
  int32_t target;  // where a seek back lands
  bool operator==(const seek_op& o) const {
    return stamp == o.stamp && kind == o.kind && target == o.target;
  }
};
struct seek_cover {
  seek_op rest, live;
  bool operator==(const seek_cover& o) const { return rest == o.rest && live == o.live; }
};
// Keys: the pass, then the time. Each key starts a stretch that lasts to the next key of its
// pass; the time after every time (INT32_MAX + 1) is the next pass's first key.
uint64_t op_key(uint32_t span, int64_t t) {
  return (uint64_t{span} << 32) + static_cast<uint64_t>(t - int64_t{INT32_MIN});
}
uint32_t op_span(uint64_t k) { return static_cast<uint32_t>(k >> 32); }
constexpr int64_t time_end = int64_t{INT32_MAX} + 1;

std::map<uint64_t, seek_cover>& seek_ops() {
  static std::map<uint64_t, seek_cover> m;
  return m;
}
// The stretch of keys [lo, hi) the last look-up fell in and what covers it (null: nothing, or
// only the keys of pass `span` are covered): the walk and the sweep look up event after event
// in time order, mostly in one stretch. Any change of the notes forgets it.
struct op_memo_t {
  bool on;
  uint64_t lo, hi;
  uint32_t span;
  const seek_cover* cover;
} op_memo{};

const seek_op* op_at(const rec_event* e, bool live) {
  const uint32_t span = span_of(e->run);
  const uint64_t k = op_key(span, e->time);
  if (!op_memo.on || k < op_memo.lo || k >= op_memo.hi) {
    auto& m = seek_ops();
    auto it = m.upper_bound(k);
    const uint64_t hi = it == m.end() ? UINT64_MAX : it->first;
    if (it == m.begin()) {
      op_memo = {true, 0, hi, span_last + 1, nullptr};
    } else {
      --it;
      op_memo = {true, it->first, hi, op_span(it->first), &it->second};
    }
  }
  if (!op_memo.cover || op_memo.span != span) return nullptr;
  const seek_op& op = live ? op_memo.cover->live : op_memo.cover->rest;
  return op.stamp ? &op : nullptr;
}

// A key at `k`, holding what covered it before (within its pass).
void split_at(uint64_t k) {
  op_memo.on = false;
  auto& m = seek_ops();
  if (m.count(k)) return;
  auto it = m.upper_bound(k);
  seek_cover c{};
  if (it != m.begin() && op_span(std::prev(it)->first) == op_span(k)) c = std::prev(it)->second;
  m.emplace(k, c);
}

// [from, to) gets `op`, for live lines, the rest, or both; equal neighbours of a pass merge.
void cover(uint64_t from, uint64_t to, const seek_op& op, bool rest, bool live) {
  if (from >= to) return;
  op_memo.on = false;
  auto& m = seek_ops();
  split_at(from);
  split_at(to);
  for (auto it = m.find(from); it != m.end() && it->first < to; ++it) {
    if (rest) it->second.rest = op;
    if (live) it->second.live = op;
  }
  // Neighbours alike are one stretch: the keys stay as few as the different stretches.
  auto it = m.find(from);
  if (it != m.begin()) it = std::prev(it);
  while (it != m.end()) {
    auto next = std::next(it);
    if (next == m.end() || next->first > to) break;
    if (op_span(next->first) == op_span(it->first) && next->second == it->second) m.erase(next);
    else it = next;
  }
}

// --- Each run's marks -------------------------------------------------------------------
// Null: the run's start. `run_end_node` stands for the end of a run that is not the last (the
// last run's end is the spare, which becomes the event appended there).
struct run_marks_t {
  rec_event* hint;
  rec_event* swept;
  rec_event* aged;
};
std::vector<run_marks_t>& run_marks() {
  static std::vector<run_marks_t> v(1);
  return v;
}
rec_event run_end_node{};
run_marks_t& marks(uint32_t r) {
  auto& v = run_marks();
  if (r >= v.size()) v.resize(static_cast<size_t>(r) + 1, run_marks_t{});
  return v[r];
}
// The walk and the sweep go on from these runs (the runs before them are done with).
uint32_t walk_from_run = 0;
uint32_t sweep_from_run = 0;

bool in_run(const rec_event* e, uint32_t r) {
  return e && e != rec_list.tail && e != &run_end_node && e->run == r;
}
rec_event* end_mark(uint32_t r) { return r >= rec_list.runs ? rec_list.tail : &run_end_node; }
// What follows run r in the list: the first event of a later run, or the spare.
rec_event* after_run(uint32_t r) {
  if (r >= rec_list.runs) return rec_list.tail;
  rec_event* e = rec_index_after_run(r);
  return e ? e : rec_list.tail;
}
rec_event* run_first(uint32_t r) {
  if (r == 0) return &rec_list.head;
  rec_event* e = rec_index_first_from(r, INT32_MIN);
  return e ? e : after_run(r);
}
// In run r, the first event at or after t, or what follows the run.
rec_event* first_in(uint32_t r, int32_t t) {
  rec_event* e = rec_index_first_from(r, t);
  return e ? e : after_run(r);
}
// The event a mark of run r stands on (what follows the run at its end).
rec_event* pos(rec_event* m, uint32_t r) {
  if (!m) return run_first(r);
  if (m == &run_end_node) return after_run(r);
  return m;
}
// The mark for standing on `e` (past the run when it is not in it).
rec_event* mark_at(rec_event* e, uint32_t r) { return in_run(e, r) ? e : end_mark(r); }
rec_event* next_mark(const rec_event* e) { return mark_at(e->next, e->run); }

// Whether a mark of `run` (an event of it, or its end) stands after an event placed in the run
// at `time` (before `place`); `at_end`: it goes last in the run.
struct placing {
  uint32_t run;
  int32_t time;
  rec_event* place;
  bool at_end;
  bool at(const rec_event* m) const { return m == &run_end_node ? at_end : m && m == place; }
  bool before(const rec_event* m) const {
    if (!m || at(m)) return false;
    if (m == &run_end_node || m == rec_list.tail) return true;
    return m->run > run || (m->run == run && m->time > time);
  }
};

// --- The late queue ---------------------------------------------------------------------
// Unplayed events placed before the playback's place (an earlier time stamp): they play at the
// start of the next walk, so the playback never walks back over what has played to reach them.
std::vector<rec_event*>& late_queue() {
  static std::vector<rec_event*> q;
  return q;
}
// What a walk takes from the queue to play (events that come meanwhile wait in the queue).
std::vector<rec_event*>& late_taken() {
  static std::vector<rec_event*> q;
  return q;
}

void late_push(rec_event* e) {
  if (e->late) return;
  e->late = 1;
  late_queue().push_back(e);
}

// A forward jump not yet passed: the walk, at its first event after `from`, goes on at the
// first event at or after `to` (what lies between counts as played).
struct skip_gap_t {
  uint8_t on;
  int32_t from, to;
} skip_gap{};

// What a seek back made in the walk under way sent back: a line it covers that lies before the
// time of the line that seeked plays at its time after the jump, not in this walk (which still
// plays up to the frame's time). Ops stamped from `from_stamp` on were made in this walk.
struct walk_back_t {
  uint32_t from_stamp;
  int32_t below;
} walk_back{0, INT32_MIN};

// A loop's jump back in the walk under way (`walk`), whose pass ends at `end`: the live lines
// that play after it in the walk, stamped from `end` on, go to just before `end`.
struct loop_jump_t {
  uint32_t walk;
  int32_t end;
  uint32_t span;
} loop_jump{};
// A forward jump of a line of the list (stamped `end`) in the walk under way: the live lines
// that play after it in the walk, stamped with the frame's time, go to just before `end`.
loop_jump_t skip_jump{};

// What the walk under way leaves for the clock: the lines stamped from here on, once a line of
// it has jumped (the jump comes first; what lies past it plays when the clock reaches it).
int32_t walk_stop = INT32_MAX;

// The jump of the line that plays now (if any) stops the walk at that line's time.
void note_walk_jump() {
  if (rec_walk_active && playing && playing->time < walk_stop) walk_stop = playing->time;
}

// Whether a due line waits for the clock in the walk at `now`: stamped at or after the replay
// loop's end once the frame has reached it (the loop's jump ends the frame), or past a jump
// this walk made. What arrived for this walk (live lines, what the frame's lines and triggers
// made) plays in it all the same.
bool arrived_for_walk(const rec_event* e) { return e->arrived == rec_walk_serial && !e->loaded; }

bool waits_for_clock(const rec_event* e, int32_t now) {
  if (arrived_for_walk(e)) return false;
  if (e->time >= walk_stop) return true;
  const rec_range_loop_t& loop = rec_range_loop;
  return loop.on && now >= loop.end && e->time >= loop.end;
}

// "forget" at this pass: the lines from outside that had played before it are let go. They are
// freed from the oldest on (`forget_at`), up to the last that had come before it.
uint32_t forget_pass = 0;
uint32_t forget_walk = 0;
bool forget_freeing = false;
uint32_t forget_seq = 0;
rec_event* forget_at = nullptr;
// Lines from outside freed a frame at most while "forget" frees them.
constexpr int forget_frame_max = 65536;

bool let_go(const rec_event* e) {
  if (forget_pass <= e->pass || !(e->played || e->at_jump) || e->loaded) return false;
  // Live lines and what they made; a launch from the operator (not one a line makes anew).
  return rec_origin_is_live(e->origin) || (e->origin == rec_origin_launcher && !e->remade);
}

// A live line made once (not a product its line makes anew) that plays again on every pass of a
// loop that reaches it.
bool replays_each_pass(const rec_event* e) {
  return rec_origin_is_live(e->origin) && !e->loaded && !e->remade && !e->dead &&
         !acts_once(e) && !let_go(e) && e != &rec_list.head;
}

// --- Lines from outside, in arrival order ------------------------------------------------
rec_event* held_oldest = nullptr;
rec_event* held_newest = nullptr;
uint32_t held_seq_next = 0;

void held_push(rec_event* e) {
  e->held = 1;
  e->held_seq = ++held_seq_next;
  e->held_prev = held_newest;
  e->held_next = nullptr;
  if (held_newest) held_newest->held_next = e;
  else held_oldest = e;
  held_newest = e;
  ++rec_list.live;
}

void held_unlink(rec_event* e) {
  if (!e->held) return;
  if (forget_at == e) forget_at = e->held_next;
  if (e->held_prev) e->held_prev->held_next = e->held_next;
  else held_oldest = e->held_next;
  if (e->held_next) e->held_next->held_prev = e->held_prev;
  else held_newest = e->held_prev;
  e->held = 0;
  e->held_prev = e->held_next = nullptr;
  --rec_list.live;
}

// The node `from` was in the order moved into `to` (the first node's move).
void held_moved(rec_event* from, rec_event* to) {
  if (!to->held) return;
  if (to->held_prev) to->held_prev->held_next = to;
  else held_oldest = to;
  if (to->held_next) to->held_next->held_prev = to;
  else held_newest = to;
  if (forget_at == from) forget_at = to;
}

// --- Counts and marks -------------------------------------------------------------------
// The event of each origin that plays last (the one latest in list order).
rec_event* last_of[8] = {};

void list_changed() {
  std::fill(run_marks().begin(), run_marks().end(), run_marks_t{});
  walk_from_run = 0;
  sweep_from_run = 0;
  ++rec_list.cuts;
}

// An event leaves the list's counts (its node is freed or becomes the spare).
void uncount(rec_event* e) {
  --rec_list.count;
  if (e->kept) --rec_list.kept;
  if (last_of[e->origin & 7] == e) last_of[e->origin & 7] = nullptr;
  held_unlink(e);
}

void release_marks(rec_event* e) {
  rec_maker_drop(e->made_by);
  rec_maker_drop(e->own);
  e->made_by = e->own = nullptr;
}

void release(rec_event* e) {
  release_marks(e);
  std::free(e->name);
  std::free(e->value);
  std::free(e);
}

void free_after(rec_event* from) {
  while (from) {
    rec_event* n = from->next;
    release(from);
    from = n;
  }
}

// A goto that a script, a state or a launch put in the list may seek back to its target when it
// plays, so what was made once from there on is kept (live seeks have the window instead).
// The targets themselves tell which remade events a seek can land after their maker.
std::set<int32_t>& seek_targets() {
  static std::set<int32_t> t;
  return t;
}
bool seek_target_unknown = false;  // a goto whose target shows only as it plays

void note_target(int32_t own, const char* value) {
  const int32_t to = value ? evt_goto_reach(own, value) : own;
  if (to >= own) return;
  if (to < rec_list.seek_floor) rec_list.seek_floor = to;
  if (!value || std::strchr(value, '{') || std::strcmp(value, "<realtime>") == 0)
    seek_target_unknown = true;
  else
    seek_targets().insert(to);
}

void note_seek(const rec_event* e) {
  if (rec_origin_is_live(e->origin)) return;
  if (is_named(e, "goto")) {
    note_target(e->time, e->value);
    return;
  }
  // A cmd line's goto parts seek too once it plays: the list holds what they would replay.
  if (!is_named(e, "cmd") || !e->value || !std::strstr(e->value, "goto")) return;
  const char* p = e->value;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == ';') ++p;
    const char* end = std::strchr(p, ';');
    if (!end) end = p + std::strlen(p);
    if (end - p > 5 && std::strncmp(p, "goto,", 5) == 0) {
      std::string target(p + 5, end);
      note_target(e->time, target.c_str());
    }
    p = end;
  }
}

// Whether a seek of the list (not a live one) can land after `from` and not after `to`.
bool script_lands_in(int32_t from, int32_t to) {
  if (seek_target_unknown) return true;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on && loop.start > from && loop.start <= to) return true;
  const auto it = seek_targets().upper_bound(from);
  return it != seek_targets().end() && *it <= to;
}

// Whether `x` stands after an event just placed in `run` at `time` (not at the front).
bool placed_before(const rec_event* x, uint32_t run, int32_t time) {
  return x == rec_list.tail || x->run > run || (x->run == run && x->time > time);
}

void note_last(rec_event* e) {
  rec_event*& last = last_of[e->origin & 7];
  // The new event is the last unless the one held stands after it.
  if (!last || !placed_before(last, e->run, e->time)) last = e;
}

// The fields of an event inserted now at `time`: its texts, flag, origin and what it inherits.
void fill(rec_event* e, int32_t time, char* name, char* value, uint8_t played, uint8_t loaded,
          uint32_t run) {
  const rec_insert_marks_t& m = rec_insert_marks;
  e->time = time;
  e->name = name;
  e->value = value;
  e->jump = jump_kind(name);
  e->played = played;
  e->pass = rec_list.pass;
  // The walk under way, or the next (serial 0 marks no walk).
  e->arrived = rec_walk_active ? rec_walk_serial : rec_walk_serial + 1 == 0 ? 1 : rec_walk_serial + 1;
  e->loaded = loaded;
  e->origin = rec_insert_origin;
  // Nesting counts only among events the walk in progress plays: a line due later starts
  // over, so a script that inserts itself a second later loops for good.
  e->depth = rec_walk_active && time <= rec_walk_now ? m.depth : 0;
  e->hold_walk = m.held ? rec_walk_serial : 0;
  e->expand_spent = m.expand_spent;
  e->family = m.family;
  e->remade = loaded ? 0 : m.remade;
  e->maker = e->remade ? m.maker : 0;
  e->made_by = e->remade ? rec_maker_hold(rec_insert_maker()) : nullptr;
  e->made_at = e->made_by ? e->made_by->plays : 0;
  e->own = nullptr;
  e->kept = 0;
  e->dead = 0;
  e->late = 0;
  e->behind = 0;
  e->held = 0;
  e->at_jump = 0;
  e->held_seq = 0;
  e->held_prev = e->held_next = nullptr;
  e->run = run;
  ++rec_list.count;
  note_seek(e);
  note_last(e);
}

// A flood that meets the budget frame after frame logs once; so do seeks past what is held.
rec_walk_log_t budget_log{};
rec_walk_log_t lost_log{};

void note_lost(const rec_event* e) {
  if (e->time > rec_list.lost_top) rec_list.lost_top = e->time;
}

// Takes a freed event out of the list, its index and its counts.
void unlink_free(rec_event* e) {
  rec_index_drop(e);
  e->prev->next = e->next;
  e->next->prev = e->prev;
  uncount(e);
  release(e);
}

// Frees an event wherever it stands in its run: the run's marks on it pass on to what follows.
// The first node is the list's own: its event is let go in place (it never plays again).
void free_event(rec_event* e) {
  if (e == &rec_list.head) {
    e->dead = 1;
    held_unlink(e);
    return;
  }
  run_marks_t& mk = marks(e->run);
  if (mk.hint == e) mk.hint = next_mark(e);
  if (mk.swept == e) mk.swept = next_mark(e);
  if (mk.aged == e) mk.aged = next_mark(e);
  unlink_free(e);
}

// The oldest line from outside leaves the list (one a handler holds, one in the late queue and
// the first node are let go in place, and freed as they are passed).
void let_oldest_go() {
  rec_event* e = held_oldest;
  if (!e) return;
  held_unlink(e);
  note_lost(e);
  if (e == &rec_list.head || e->late || e == playing || e == rec_insert_marks.maker_event) {
    e->dead = 1;
    return;
  }
  free_event(e);
}

// Past the bound on lines from outside, the oldest go. The log says so once while the list
// stays near the bound (each line that comes lets one go, and the sweep frees a few now and
// then), and again only once it has fallen to three quarters of it: a flood that keeps the
// list at the bound would otherwise log a line every frame and push all else out of the log.
bool at_bound = false;
void hold_within_bound() {
  const int32_t most = rec_seek_keep_max > 0 ? rec_seek_keep_max : 1;
  if (rec_list.live <= most) {
    if (rec_list.live <= most - most / 4) at_bound = false;
    return;
  }
  if (!at_bound)
    log_msg("! record list: more than %d live lines held for seeks back - the oldest are let go",
            most);
  at_bound = true;
  while (rec_list.live > most) let_oldest_go();
}

// A full list refuses events, with one line for each burst: refusals in frames that follow
// each other are one burst, however often played events make a little room between them. A
// line from outside makes room by letting the oldest such line go.
rec_walk_log_t full_log{};
rec_walk_log_t room_log{};
bool list_full(bool outside) {
  if (rec_list.count < rec_list_max) return false;
  if (outside && rec_list.live > 0) {
    if (rec_walk_log_due(&room_log))
      log_msg("! record list full (%d events): the oldest live lines go to make room",
              rec_list.count);
    while (rec_list.count >= rec_list_max && rec_list.live > 0) let_oldest_go();
    if (rec_list.count < rec_list_max) return false;
  }
  if (rec_walk_log_due(&full_log)) {
    int32_t waiting = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) waiting += !rec_is_played(e);
    log_msg("! record list full (%d events): further events refused (%d waiting to play, %d played "
            "kept)",
            rec_list.count, waiting, rec_list.count - waiting);
  }
  return true;
}

// Moves a live line of a loop's jump frame to `t` in its run (after its events not later than
// it), so the loop's later passes reach it. The first node stays where it is (false).
bool restamp(rec_event* e, int32_t t) {
  if (e == &rec_list.head || e->late || e->time <= t) return false;
  const uint32_t r = e->run;
  rec_event* place = first_in(r, t + 1);  // e itself, or an event of the run before it
  if (place == &rec_list.head) return false;
  run_marks_t& mk = marks(r);
  if (place == e) {
    // Nothing of the run lies between: only its time changes.
    rec_index_drop(e);
    e->time = t;
    rec_index_add(e);
    return true;
  }
  if (mk.hint == e) mk.hint = next_mark(e);
  if (mk.swept == e) mk.swept = next_mark(e);
  if (mk.aged == e) mk.aged = next_mark(e);
  const placing p{r, t, place, false};
  const bool hint_at = p.at(mk.hint), before_hint = p.before(mk.hint);
  const bool swept_at = p.at(mk.swept), before_swept = p.before(mk.swept);
  const bool aged_at = p.at(mk.aged);
  rec_index_drop(e);
  e->prev->next = e->next;
  e->next->prev = e->prev;
  e->time = t;
  e->next = place;
  e->prev = place->prev;
  place->prev->next = e;
  place->prev = e;
  rec_index_add(e);
  const bool played = rec_is_played(e);
  if (swept_at) {
    mk.swept = e;
  } else if (before_swept) {
    if (!played) {
      e->behind = 1;
    } else if (!e->kept) {
      e->kept = 1;
      ++rec_list.kept;
    }
  }
  if (aged_at) mk.aged = e;
  if (!played) {
    if (hint_at) mk.hint = e;
    else if (before_hint) late_push(e);
  }
  return true;
}
}  // namespace

bool rec_walk_log_due(rec_walk_log_t* s) {
  const bool due = !s->seen || (s->walk != rec_walk_serial && s->walk + 1 != rec_walk_serial);
  s->seen = 1;
  s->walk = rec_walk_serial;
  return due;
}

bool rec_is_played(const rec_event* e) {
  if (!e || e == rec_list.tail || e == &run_end_node) return false;
  if (e->dead || let_go(e)) return true;
  // Its line played again since it made this: what that play made stands in its place.
  if (e->made_by && e->made_by->plays != e->made_at) return true;
  const seek_op* op = op_at(e, rec_origin_is_live(e->origin));
  if (!op || op->stamp <= e->pass) return e->played != 0;
  if (op->kind == op_skip) return true;
  if (e->played && acts_once(e)) return true;
  // The timeline posts its cues again itself; a line's product whose line is not in the list
  // counts as made anew when the seek reaches that line.
  if (e->remade && (e->maker == rec_maker_outside || (!e->made_by && e->maker >= op->target)))
    return true;
  return false;
}

void rec_event_set_played(rec_event* e, uint8_t played) {
  if (!e || e == rec_list.tail) return;
  e->played = played ? 1 : 0;
  e->pass = rec_list.pass;
}

bool rec_origin_waiting(uint8_t origin) {
  const rec_event* e = last_of[origin & 7];
  return e && !rec_is_played(e);
}

const rec_event* rec_last_due(int32_t now) {
  if (rec_list.tail == &rec_list.head) return nullptr;
  if (!rec_list.ordered || now == INT32_MAX) return rec_list.tail->prev;
  const rec_event* after = rec_index_first_from(rec_list.runs, now + 1);
  if (!after) return rec_list.tail->prev;
  return after == &rec_list.head ? nullptr : after->prev;
}

rec_run_marks rec_marks_of(uint32_t run) {
  run_marks_t& mk = marks(run);
  return {pos(mk.hint, run), pos(mk.swept, run), pos(mk.aged, run)};
}

void rec_clear() {
  free_after(rec_list.head.next);
  release_marks(&rec_list.head);
  std::free(rec_list.head.name);
  std::free(rec_list.head.value);
  rec_list.head = {};
  rec_list.tail = &rec_list.head;
  rec_list.ordered = 1;
  rec_list.count = 0;
  rec_list.runs = 0;
  rec_list.seek_floor = INT32_MAX;
  rec_list.lost_top = INT32_MIN;
  rec_list.live = 0;
  held_oldest = held_newest = nullptr;
  at_bound = false;
  forget_freeing = false;
  forget_at = nullptr;
  playing = nullptr;
  loop_jump = {};
  skip_jump = {};
  seek_targets().clear();
  seek_target_unknown = false;
  seek_ops().clear();
  op_memo.on = false;
  run_seeks().clear();
  gates_stale = true;
  late_queue().clear();
  for (rec_event*& e : late_taken()) e = nullptr;
  skip_gap = {};
  for (rec_event*& l : last_of) l = nullptr;
  rec_list.kept = 0;
  ++rec_list.jumps;
  ++rec_list.pass;
  rec_index_clear();
  full_log = {};  // an empty list ends a burst of refusals
  run_marks().assign(1, run_marks_t{});
  list_changed();
}

rec_event* rec_insert_event(int32_t time, const char* name, const char* value, uint8_t played) {
  const bool outside = from_outside(rec_insert_origin, 0);
  if (!rec_recording_on || rec_recording_off || !name || list_full(outside)) return nullptr;
  // The index finds the place without walking the events stamped later. In a take, an event
  // joins the pass the clock is in: the passes before it have ended, those after it wait.
  uint32_t run = 0, first_run = 0, last_run = UINT32_MAX;
  build_gates();
  if (!gate_runs().empty()) {
    const uint32_t span = current_span();
    first_run = span_first_run(span);
    last_run = span_last_run(span);
  }
  rec_event* place = rec_index_place(time, &run, last_run, first_run);
  char* n = nullptr;
  char* v = nullptr;
  auto* node = static_cast<rec_event*>(rec_alloc(sizeof(rec_event)));
  if (!node || !copy_text(name, &n) || !copy_text(value, &v)) {
    std::free(node);
    std::free(n);
    rec_recording_on = 0;
    log_msg("Record ALLOC ERROR - stopping event recording");
    return nullptr;
  }
  *node = {};
  rec_event* holder;  // the node that now holds the new event
  run_marks_t& mk = marks(run);
  // Placed before the playback's place in its run: it waits in the late queue (the playback
  // does not walk back over what played). Placed at it, the playback starts there.
  const placing p{run, time, place, place == after_run(run)};
  const bool hint_at = p.at(mk.hint), before_hint = p.before(mk.hint);
  const bool swept_at = p.at(mk.swept), before_swept = p.before(mk.swept);
  const bool aged_at = p.at(mk.aged);
  // Inside a jump not yet passed: the walk would pass it with the jump.
  const bool in_gap = skip_gap.on && time > skip_gap.from && time < skip_gap.to;
  if (place == &rec_list.head && place != rec_list.tail) {
    // Earlier than every event: the first node's content moves on into the new node.
    *node = rec_list.head;
    node->prev = &rec_list.head;
    node->next->prev = node;
    rec_index_moved(&rec_list.head, node);
    held_moved(&rec_list.head, node);
    for (rec_event*& l : last_of)
      if (l == &rec_list.head) l = node;
    for (auto* list : {&late_queue(), &late_taken()})
      for (rec_event*& q : *list)
        if (q == &rec_list.head) q = node;
    for (auto& rs : run_seeks())
      if (rs.second == &rec_list.head) rs.second = node;
    if (rec_insert_marks.maker_event == &rec_list.head) rec_insert_marks.maker_event = node;
    if (playing == &rec_list.head) playing = node;
    holder = &rec_list.head;
    holder->next = node;
    fill(holder, time, n, v, played, 0, node->run);
    rec_index_add(holder);
    // The marks on the first node stand before both events; the others now stand after the
    // new one, which is unplayed or not yet looked at.
    if (mk.hint == holder) {
      if (played) mk.hint = node;
    } else if (!played && mk.hint) {
      late_push(holder);
    }
    mk.swept = nullptr;
    mk.aged = nullptr;
    if (!played && in_gap) late_push(holder);
  } else {
    if (place == rec_list.tail) {
      // The spare becomes the event; the new node is the next spare. Marks on the spare now
      // stand on the new event, which nothing has looked at yet.
      holder = place;
      holder->next = node;
      node->prev = holder;
      rec_list.tail = node;
    } else {
      holder = node;
      node->prev = place->prev;
      node->next = place;
      place->prev->next = node;
      place->prev = node;
    }
    fill(holder, time, n, v, played, 0, run);
    rec_index_add(holder);
    // An event placed at the sweep's marks has not been looked at yet; one placed further back
    // is held (the window or the bound frees it), a late one settles as it plays.
    if (swept_at) {
      mk.swept = holder;
    } else if (before_swept) {
      if (played) {
        holder->kept = 1;
        ++rec_list.kept;
      } else {
        holder->behind = 1;
      }
    }
    if (aged_at) mk.aged = holder;
    if (!played) {
      if (hint_at) mk.hint = holder;
      else if (before_hint || in_gap) late_push(holder);
    }
  }
  if (!played && run < walk_from_run) walk_from_run = run;
  if (outside) held_push(holder);
  if (played) rec_take_recorded(holder);
  hold_within_bound();
  return holder;
}

void rec_insert(int32_t time, const char* name, const char* value, uint8_t played) {
  rec_insert_event(time, name, value, played);
}

rec_event* rec_append(int32_t time, const char* name, const char* value, uint8_t played) {
  if (list_full(false)) return nullptr;
  char* n = nullptr;
  char* v = nullptr;
  auto* node = static_cast<rec_event*>(rec_alloc(sizeof(rec_event)));
  if (!node || !name || !copy_text(name, &n) || !copy_text(value, &v)) {
    std::free(node);
    std::free(n);
    if (name) log_msg("Record ALLOC ERROR - stopping event recording");
    return nullptr;
  }
  *node = {};
  rec_event* e = rec_list.tail;
  // A time earlier than the last one starts a new run.
  if (e != &rec_list.head && e->prev->time > time) {
    // The run that was last ends before the spare now: its marks there stand at its end.
    run_marks_t& last = marks(rec_list.runs);
    for (rec_event** m : {&last.hint, &last.swept, &last.aged})
      if (*m == rec_list.tail) *m = &run_end_node;
    rec_list.ordered = 0;
    ++rec_list.runs;
    marks(rec_list.runs);
    gates_stale = true;
  }
  e->next = node;
  node->prev = e;
  rec_list.tail = node;
  fill(e, time, n, v, played, 1, rec_list.runs);
  rec_index_add(e);
  if (is_named(e, "seek")) {
    run_seeks()[e->run] = e;
    gates_stale = true;
  }
  return e;
}

namespace {
// Events freed while the late queue may hold them: it lets them go.
void late_forget(const std::set<const rec_event*>& gone) {
  auto& q = late_queue();
  size_t k = 0;
  for (rec_event* e : q)
    if (!gone.count(e)) q[k++] = e;
  q.resize(k);
  for (rec_event*& e : late_taken())
    if (gone.count(e)) e = nullptr;
}
}  // namespace

void rec_cut_after(int32_t time) {
  rec_event* e = &rec_list.head;
  while (e != rec_list.tail && e->time <= time) e = e->next;
  if (e == rec_list.tail) return;
  if (e == &rec_list.head) {
    rec_clear();
    return;
  }
  // `e` becomes the spare: its texts and everything after it go.
  std::set<const rec_event*> gone_late;
  for (rec_event* gone = e; gone != rec_list.tail; gone = gone->next) {
    rec_index_drop(gone);
    uncount(gone);
    if (gone->late) gone_late.insert(gone);
    if (gone == playing) playing = nullptr;
    auto rs = run_seeks().find(gone->run);
    if (rs != run_seeks().end() && rs->second == gone) run_seeks().erase(rs);
  }
  if (!gone_late.empty()) late_forget(gone_late);
  free_after(e->next);
  release_marks(e);
  std::free(e->name);
  std::free(e->value);
  rec_event* prev = e->prev;
  *e = {};
  e->prev = prev;
  rec_list.tail = e;
  // The runs cut whole are gone: the last run left is the one that ends the list.
  rec_list.runs = prev->run;
  rec_list.ordered = rec_list.runs == 0;
  run_marks().resize(static_cast<size_t>(rec_list.runs) + 1);
  gates_stale = true;
  list_changed();
}

int32_t rec_find_time(const char* name) {
  if (!name) return -1;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e->time;
  return -1;
}

namespace {
// A line's forward jump in the walk at `now` passes over the live lines from that line's time
// to `now` as it does those after `now`, but for what arrived for this walk (it plays in the
// frame, after the jump): the clock never reaches them.
void pass_over_frame(uint32_t span, int32_t from, int32_t now) {
  for (uint32_t r = span_first_run(span); r <= span_last_run(span) && r <= rec_list.runs; ++r)
    for (rec_event* x = rec_index_first_from(r, from); in_run(x, r) && x->time <= now; x = x->next)
      if (rec_origin_is_live(x->origin) && !arrived_for_walk(x) && !rec_is_played(x))
        rec_event_set_played(x, 1);
}
}  // namespace

void rec_seek_forward(int32_t time, int32_t now) {
  ++rec_list.jumps;
  const uint32_t span = seek_span();
  const uint32_t stamp = ++rec_list.pass;
  const seek_op op{stamp, op_skip, time};
  const int64_t end = int64_t{time} + 1;
  // A line that jumps forward from its own time (one that jumps nowhere does not count).
  const bool line_jumps = rec_walk_active && playing && end > playing->time;
  if (line_jumps) {
    note_walk_jump();
    if (now != INT32_MIN && !rec_origin_is_live(playing->origin))
      skip_jump = {rec_walk_serial, playing->time, span};
  }
  cover(op_key(span, INT32_MIN), op_key(span, end), op, true, false);
  cover(op_key(span, now == INT32_MIN ? int64_t{INT32_MIN} : int64_t{now} + 1), op_key(span, end),
        op, false, true);
  if (line_jumps && now != INT32_MIN && now > playing->time) pass_over_frame(span, playing->time, now);
  rec_piece_seek(span_first_run(span), span_last_run(span), time == INT32_MAX ? time : time + 1, true);
  // What lies after the frame's time and before the target is passed at once by the walk.
  if (now != INT32_MIN && time != INT32_MAX && time > now) {
    if (skip_gap.on && skip_gap.from == now) {
      if (time + 1 > skip_gap.to) skip_gap.to = time + 1;
    } else {
      skip_gap = {1, now, time + 1};
    }
  }
}

void rec_set_played_until(int32_t time) {
  const uint32_t span = seek_span();
  rec_seek_forward(time, INT32_MIN);
  // Everything up to the time has played now: the playback goes on after it at once.
  if (time == INT32_MAX) return;
  for (uint32_t r = span_first_run(span); r <= span_last_run(span) && r <= rec_list.runs; ++r) {
    run_marks_t& mk = marks(r);
    const rec_event* h = pos(mk.hint, r);
    if (in_run(h, r) && h->time <= time) mk.hint = mark_at(first_in(r, time + 1), r);
  }
}

namespace {
// The live lines that arrived in a loop's jump frame (stamped with its time `now`, at or after
// the pass's end `end`) and have played: they go to just before the end, where the seek back
// covers them. (What was stamped there before, the clock passed without a jump.)
void keep_jump_frame(uint32_t first_run, uint32_t last_run, int32_t end, int32_t now) {
  for (uint32_t r = first_run; r <= last_run && r <= rec_list.runs; ++r) {
    for (rec_event* x = rec_index_first_from(r, now); in_run(x, r) && x->time == now;) {
      rec_event* next = x->next;
      if (replays_each_pass(x) && !x->late && rec_is_played(x)) restamp(x, end - 1);
      x = next;
    }
  }
}
}  // namespace

void rec_seek_back(int32_t time, int32_t now, int32_t pass_end) {
  ++rec_list.jumps;
  const uint32_t span = seek_span();
  const uint32_t first_run = span_first_run(span);
  const uint32_t last_run = span_last_run(span);
  // A goto of the list ends its pass at its own time; one sent live ends none.
  int32_t end = pass_end;
  if (end == INT32_MIN && rec_walk_active && playing && !rec_origin_is_live(playing->origin))
    end = playing->time;
  const bool loop = end != INT32_MIN && end > time && now != INT32_MAX && end <= now;
  if (loop) keep_jump_frame(first_run, last_run, end, now);
  note_walk_jump();
  const uint32_t stamp = ++rec_list.pass;
  const seek_op op{stamp, op_unplay, time};
  // Up to where the clock jumps from: past it, what played did so before the timeline's start
  // or loop sent the clock back, and stays played (what has not played waits anyway).
  const int64_t from = now == INT32_MAX ? time_end : int64_t{std::max(now, eng_time_ms)} + 1;
  cover(op_key(span, time), op_key(span, from), op, true, false);
  // Live lines stamped in the seek's frame or later stay as they are.
  cover(op_key(span, time), op_key(span, now == INT32_MAX ? time_end : int64_t{now}), op, false, true);
  if (loop && rec_walk_active) loop_jump = {rec_walk_serial, end, span};
  rec_piece_seek(first_run, last_run, time, false);
  // A jump not yet passed ends where the seek begins.
  if (skip_gap.on && time < skip_gap.to) {
    skip_gap.to = time;
    if (skip_gap.to <= skip_gap.from + 1) skip_gap = {};
  }
  // In each run of the pass, the playback goes back to the first event that plays again (never
  // forward). The sweep's marks stay: what lies behind them was looked at, and plays again as
  // it was kept.
  for (uint32_t r = first_run; r <= last_run && r <= rec_list.runs; ++r) {
    run_marks_t& mk = marks(r);
    const rec_event* h = pos(mk.hint, r);
    if (!in_run(h, r) || h->time >= time) mk.hint = mark_at(first_in(r, time), r);
  }
  if (first_run < walk_from_run) walk_from_run = first_run;
  // What it would have replayed and the list no longer holds.
  if (time <= rec_list.lost_top && rec_walk_log_due(&lost_log)) {
    char want[16], held[16];
    rec_format_time(want, time < 0 ? 0 : time);
    rec_format_time(held, rec_list.lost_top + 1);
    log_msg("! seek back to %s: the list no longer holds what played before %s - those lines do "
            "not play again",
            want, held);
  }
}

void rec_unmark_from(int32_t time) { rec_seek_back(time, INT32_MAX); }

namespace {
// The range loop the sweep last kept events for: when it changes, the sweep starts over.
rec_range_loop_t swept_loop{};
// What the sweep does with a played event: free it, keep it, or keep it for a live seek only
// for now (until the window passes it). `lost`: a seek back would have replayed it.
enum verdict_t { v_free, v_keep, v_keep_live };

// `closed`: the event's pass has ended, so no seek reaches it: what is not the replay's own goes,
// played or not.
verdict_t judge(const rec_event* e, int32_t floor, int32_t window, bool* lost, bool closed) {
  *lost = false;
  if (e->late || e->loaded) return v_keep;
  if (closed) return v_free;
  if (!rec_is_played(e)) return v_keep;
  if (e->dead || let_go(e) || (e->made_by && e->made_by->plays != e->made_at)) return v_free;
  if (e->remade) {
    // Made again by its line: a seek replays it only when it lands after that line.
    if (e->time <= e->maker) return v_free;
    if (script_lands_in(e->maker, e->time)) return v_keep;
  } else if (e->time >= floor) {
    return v_keep;
  }
  if (e->time >= window) return v_keep_live;
  *lost = true;
  return v_free;
}

int32_t script_floor() {
  const rec_range_loop_t& loop = rec_range_loop;
  return loop.on && loop.start < rec_list.seek_floor ? loop.start : rec_list.seek_floor;
}

int32_t window_start(int32_t now) {
  return now < INT32_MIN + rec_seek_window_ms ? INT32_MIN : now - rec_seek_window_ms;
}

bool closed_run(uint32_t r) { return span_of(r) < current_span(); }

// The events of ended passes the sweep may still look at in this frame.
int32_t closed_steps_left = 0;

// What was played in run r since the last sweep, short of the newest played events behind the
// playback (in the last run): freed, or kept and counted. Then the events held for a live seek
// only, from where the window last stopped: those it passed go, up to the first it still holds.
void sweep_run(uint32_t r, int32_t floor, int32_t window, bool closed) {
  run_marks_t& mk = marks(r);
  rec_event* swept = pos(mk.swept, r);
  // A pass that has ended goes whole (but for the replay's own lines): no seek reaches it and
  // its waiting lines never come due in it.
  rec_event* stop = closed ? after_run(r) : pos(mk.hint, r);
  // The displays show the lines before the end of a list out of order: its last run's.
  const bool recent = !closed && r == rec_list.runs;
  for (int i = 0; recent && i < rec_keep_recent && stop != swept && in_run(stop->prev, r); ++i)
    stop = stop->prev;
  bool lost = false;
  rec_event* e = swept;
  // Up to the first event the playback has not passed (after a seek back, until it has passed
  // the mark again).
  while (e != stop && in_run(e, r) && (e->late || rec_is_played(e) || (closed && !e->loaded))) {
    if (closed && closed_steps_left-- <= 0) break;  // the rest in the next frames
    rec_event* next = e->next;
    if (judge(e, floor, window, &lost, closed) == v_free) {
      if (lost) note_lost(e);
      free_event(e);
    } else if (e != &rec_list.head && !e->loaded && !e->kept && !e->late && rec_is_played(e)) {
      e->kept = 1;
      ++rec_list.kept;
    }
    e = next;
  }
  mk.swept = mark_at(e, r);
  e = pos(mk.aged, r);
  const rec_event* held_to = pos(mk.swept, r);
  while (e != held_to && in_run(e, r)) {
    if (closed && closed_steps_left-- <= 0) break;
    rec_event* next = e->next;
    if ((e->kept || e->behind || (e == &rec_list.head && !e->dead)) && rec_is_played(e)) {
      const verdict_t v = judge(e, floor, window, &lost, closed);
      if (v == v_keep_live) break;
      if (v == v_free) {
        if (lost) note_lost(e);
        free_event(e);
      }
    }
    e = next;
  }
  mk.aged = mark_at(e, r);
}

// Whether the sweep is done with run r for good: all of it looked at, none held.
bool run_swept(uint32_t r) {
  run_marks_t& mk = marks(r);
  const rec_event* end = after_run(r);
  return pos(mk.swept, r) == end && pos(mk.aged, r) == end;
}

// "forget" frees what it let go, from the oldest line from outside on, a frame's share at a
// time; then the heap gives the memory back.
void forget_step() {
  if (!forget_freeing) return;
  int n = 0;
  rec_event* x = forget_at;
  while (x && n < forget_frame_max) {
    // What came after the forget stays, and so does all that follows it.
    if (static_cast<int32_t>(x->held_seq - forget_seq) > 0) {
      x = nullptr;
      break;
    }
    rec_event* next = x->held_next;
    if (let_go(x) && !x->late && x != &rec_list.head) free_event(x);
    x = next;
    ++n;
  }
  forget_at = x;
  if (!x) {
    forget_freeing = false;
    plat_mem_trim();
  }
}
}  // namespace

void rec_drop_played() {
  rec_event* first = &rec_list.head;
  if (first == rec_list.tail || !rec_is_played(first)) return;
  rec_event* e = first->next;
  while (e != rec_list.tail && rec_is_played(e)) {
    rec_event* n = e->next;
    if (!e->late) unlink_free(e);
    e = n;
  }
  list_changed();
}

void rec_forget_live() {
  // Once a frame: what it lets go is freed over the next frames.
  if (forget_walk == rec_walk_serial && forget_pass) return;
  forget_walk = rec_walk_serial;
  forget_pass = ++rec_list.pass;
  forget_seq = held_seq_next;
  forget_at = held_oldest;
  forget_freeing = true;
  log_msg("> records < the live lines held for seeks back are let go");
}

void rec_free_played(int32_t now) {
  if (rec_walk_active) return;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on != swept_loop.on || loop.start != swept_loop.start) {
    for (run_marks_t& mk : run_marks()) mk.swept = mk.aged = nullptr;
    sweep_from_run = 0;
  }
  swept_loop = loop;
  const int32_t floor = script_floor();
  const int32_t window = window_start(now);
  const uint32_t span = current_span();
  const uint32_t first_open = span_first_run(span);
  const uint32_t last = std::min(span_last_run(span), rec_list.runs);
  closed_steps_left = rec_closed_free_max;
  for (uint32_t r = sweep_from_run; r <= last; ++r) {
    const bool closed = r < first_open;
    sweep_run(r, floor, window, closed);
    if (r == sweep_from_run && closed && run_swept(r)) ++sweep_from_run;
  }
  forget_step();
}

namespace {
// A line the walk under way must leave for after its jump (see walk_back).
bool sent_back_in_walk(const rec_event* e) {
  if (e->time >= walk_back.below) return false;
  const seek_op* op = op_at(e, rec_origin_is_live(e->origin));
  return op && op->kind == op_unplay && op->stamp >= walk_back.from_stamp && op->stamp > e->pass;
}

// One event of the walk: played, offered to the handlers, noted for the take.
void play_one(rec_event* e, rec_special_fn special, rec_apply_fn apply, uint32_t cuts) {
  const uint32_t pass_before = rec_list.pass;
  ++rec_walk_played;
  e->played = 1;
  e->at_jump = 0;
  e->pass = rec_list.pass;
  // Played again: what it made before is made anew now (and the old stands dead).
  if (e->own) ++e->own->plays;
  const uint8_t outer_origin = rec_insert_origin;
  const rec_insert_marks_t outer_marks = rec_insert_marks;
  rec_event* const outer_playing = playing;
  playing = e;
  rec_insert_origin = e->origin;
  // What the handlers insert this line makes again when it plays again; what its macro makes
  // is made once, as the line itself was.
  rec_insert_marks = {e->depth, 0, e->expand_spent, e->family, 1, e->time, nullptr, e};
  const bool consumed = special && special(e) != 0;
  if (!consumed && rec_list.cuts == cuts) {
    if (e->value && !std::strchr(e->value, ';')) {
      rec_insert_marks.remade = e->remade;
      rec_insert_marks.maker = e->maker;
      rec_insert_marks.made_by = e->made_by;
      rec_insert_marks.maker_event = nullptr;
      rec_expand_event(e);
      rec_insert_marks.remade = 1;
      rec_insert_marks.maker = e->time;
      rec_insert_marks.made_by = nullptr;
      rec_insert_marks.maker_event = e;
    }
    // What the handler inserts shares what is left of the line's expansion.
    rec_insert_marks.expand_spent = e->expand_spent;
    rec_insert_marks.family = e->family;
    if (apply) apply(e);
  }
  rec_insert_origin = outer_origin;
  rec_insert_marks = outer_marks;
  playing = outer_playing;
  if (rec_list.pass != pass_before && e->time > walk_back.below) walk_back.below = e->time;
  if (rec_list.cuts == cuts) rec_take_played(e);
}

bool is_take_seek(const rec_event* e) { return e->jump == rec_jump_seek; }

// A late event that played (or never will): it stands behind the sweep's marks, so it is freed
// or counted as held here.
void settle_late(rec_event* e) {
  e->late = 0;
  e->behind = 0;
  const run_marks_t& mk = marks(e->run);
  if (e == mk.hint || e == mk.swept || e == mk.aged) return;
  bool lost = false;
  const int32_t now = rec_walk_now;
  if (judge(e, script_floor(), window_start(now), &lost, closed_run(e->run)) == v_free) {
    if (lost) note_lost(e);
    free_event(e);
  } else if (!e->kept && !e->loaded && e != &rec_list.head) {
    e->kept = 1;
    ++rec_list.kept;
  }
}

// The late queue's events due now, before the walk from the hints (those inserted while it
// plays wait for the next walk). Dead or played ones leave it.
bool play_late(int32_t now, rec_special_fn special, rec_apply_fn apply, uint32_t walk,
               uint32_t* cuts) {
  auto& q = late_queue();
  std::vector<rec_event*>& now_q = late_taken();
  now_q.clear();
  now_q.swap(q);
  size_t i = 0;
  bool stopped = false;
  for (; i < now_q.size(); ++i) {
    rec_event* e = now_q[i];
    if (!e) continue;
    if (rec_is_played(e)) {
      settle_late(e);
      continue;
    }
    if (e->time > now || e->hold_walk == walk || sent_back_in_walk(e) || waits_for_clock(e, now)) {
      q.push_back(e);
      continue;
    }
    if (rec_walk_played >= rec_walk_budget) {
      stopped = true;
      break;
    }
    e->late = 0;
    play_one(e, special, apply, *cuts);
    // A handler that removed events took them out of the queue too (perhaps this one).
    if (rec_list.cuts == *cuts) settle_late(e);
    else *cuts = rec_list.cuts;
  }
  // What was not reached waits in front of what came meanwhile.
  if (i < now_q.size()) {
    std::vector<rec_event*> rest;
    for (size_t k = i; k < now_q.size(); ++k)
      if (now_q[k]) rest.push_back(now_q[k]);
    rest.insert(rest.end(), q.begin(), q.end());
    q.swap(rest);
  }
  now_q.clear();
  return stopped;
}

// A live line that arrived in the frame of a loop's jump back and played after it in this walk
// (stamped with the frame's time or arriving for this walk, at or after the end of the pass
// that jumped): it goes to just before that end and waits there, so each later pass plays it in
// the frame it jumps in, before the jump (the clock never reaches its stamp again).
void after_loop_jump(rec_event* e, uint32_t walk) {
  if ((e->time != rec_walk_now && !arrived_for_walk(e)) || !replays_each_pass(e)) return;
  if (loop_jump.walk == walk && span_of(e->run) == loop_jump.span) {
    if (!restamp(e, loop_jump.end - 1)) return;
    rec_event_set_played(e, 0);
    e->at_jump = 1;
    return;
  }
  // Likewise at a forward jump of the list's own goto: each later pass plays the line in the
  // frame it jumps in, before the jump (the clock never reaches its stamp, which the jump passes
  // over). It has played in this pass, which goes on past it.
  if (skip_jump.walk == walk && span_of(e->run) == skip_jump.span) restamp(e, skip_jump.end - 1);
}

enum walk_end { w_next, w_budget, w_seek, w_restart };

// The walk through run r: its due events from its hint on, in list order.
walk_end walk_run(uint32_t r, int32_t now, rec_special_fn special, rec_apply_fn apply,
                  uint32_t walk, uint32_t* cuts) {
  // (The marks stay where they are while the walk goes on: only a new list moves them, and the
  // walk stops at once when a handler cuts the list.)
  rec_event*& hint = marks(r).hint;
  if (!hint) hint = mark_at(run_first(r), r);
  rec_event* e = pos(hint, r);
  while (in_run(e, r)) {
    if (rec_is_played(e)) {
      // The hint moves only over played events it stands on.
      if (hint == e) hint = next_mark(e);
      e = e->next;
      continue;
    }
    if (e->late) {  // it plays from the queue
      e = e->next;
      continue;
    }
    // A jump not yet passed: what lies between counts as played, and is passed at once (what
    // came into it since waits in the late queue).
    if (skip_gap.on && rec_list.ordered && e->time > skip_gap.from) {
      rec_event* at = e->time < skip_gap.to ? first_in(r, skip_gap.to) : e;
      if (hint == e) {
        hint = mark_at(at, r);
        skip_gap = {};
      }
      if (at != e) {
        e = at;
        continue;
      }
    }
    // Sent back by a seek in this walk: what follows in its run up to the seeking line's time
    // was sent back too, or has played.
    if (sent_back_in_walk(e)) {
      e = first_in(r, walk_back.below);
      continue;
    }
    if (e->time > now) return w_next;
    // What a trigger inserted while this walk ran plays from the next walk on, so a trigger
    // whose event fires it again cannot loop inside one frame.
    if (e->hold_walk == walk) {
      e = e->next;
      continue;
    }
    if (waits_for_clock(e, now)) {
      e = e->next;
      continue;
    }
    if (rec_walk_played >= rec_walk_budget) return w_budget;
    if (hint == e) hint = next_mark(e);
    const bool seek_line = is_take_seek(e);
    play_one(e, special, apply, *cuts);
    if (rec_list.cuts != *cuts) {
      // A handler removed events, perhaps this one: start again from the hints (played events
      // are skipped, so nothing plays twice).
      *cuts = rec_list.cuts;
      return w_restart;
    }
    // A take's seek: the lines after it play at the clock it set, from the next frame on.
    if (seek_line) return w_seek;
    rec_event* next = e->next;
    after_loop_jump(e, walk);
    if (e->behind) settle_late(e);
    e = next;
  }
  return w_next;
}
}  // namespace

void rec_play_due(int32_t now, rec_special_fn special, rec_apply_fn apply) {
  if (++rec_walk_serial == 0) rec_walk_serial = 1;  // 0 marks no walk
  const uint32_t walk = rec_walk_serial;
  const uint8_t outer_active = rec_walk_active;
  const int32_t outer_now = rec_walk_now;
  const walk_back_t outer_back = walk_back;
  const int32_t outer_stop = walk_stop;
  walk_back = {rec_list.pass + 1, INT32_MIN};
  walk_stop = INT32_MAX;
  rec_take_walk(now);
  rec_walk_active = 1;
  rec_walk_now = now;
  rec_walk_played = 0;
  uint32_t cuts = rec_list.cuts;
  bool stopped = play_late(now, special, apply, walk, &cuts);
  walk_end how = w_next;
  while (!stopped) {
    // The runs whose playback has passed all of them are done with (an event that comes into
    // one takes the walk back to it).
    while (walk_from_run < rec_list.runs &&
           pos(marks(walk_from_run).hint, walk_from_run) == after_run(walk_from_run))
      ++walk_from_run;
    how = w_next;
    for (uint32_t r = walk_from_run; r <= rec_list.runs; ++r) {
      how = walk_run(r, now, special, apply, walk, &cuts);
      if (how != w_next) break;
      // The runs after a take's seek line wait until it has played.
      const auto rs = run_seeks().find(r);
      if (rs != run_seeks().end() && !rec_is_played(rs->second)) break;
    }
    if (how != w_restart) break;
  }
  if ((stopped || how == w_budget) && rec_walk_log_due(&budget_log))
    log_msg("! more than %d events due in one frame: the rest play in the next", rec_walk_budget);
  rec_walk_active = outer_active;
  rec_walk_now = outer_now;
  walk_back = outer_back;
  walk_stop = outer_stop;
}

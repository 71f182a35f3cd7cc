// The record list: one time-ordered list of event lines, its switches and its playback walk.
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

rec_list_t rec_list{{}, &rec_list.head, &rec_list.head, 1, 0, 0, &rec_list.head, &rec_list.head,
                    0, INT32_MAX, 0, 0, 0, INT32_MIN};
int32_t rec_list_max = rec_list_max_default;
int32_t rec_seek_keep_max = rec_seek_keep_max_default;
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

// A goto sent live seeks once: no seek plays it again.
bool live_goto(const rec_event* e) {
  return rec_origin_is_live(e->origin) && !e->loaded && is_named(e, "goto");
}

// --- Seeks, noted over time ---------------------------------------------------------------
// The latest seek over each stretch of time, one for live lines and one for the rest: a seek
// back covers its target and everything after it, but live lines only up to its frame's time
// (a live line stamped in or after that frame is not played again by it); a forward jump
// covers everything before its target, but live lines only after its frame's time (those due
// in the frame play in it). An event whose own flag is older than the seek over its time reads
// its state from that seek.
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
// Each key starts a stretch that lasts to the next key.
std::map<int64_t, seek_cover>& seek_ops() {
  static std::map<int64_t, seek_cover> m;
  return m;
}
constexpr int64_t time_end = int64_t{INT32_MAX} + 1;

const seek_op* op_at(int32_t t, bool live) {
  auto& m = seek_ops();
  auto it = m.upper_bound(t);
  if (it == m.begin()) return nullptr;
  --it;
  const seek_op& op = live ? it->second.live : it->second.rest;
  return op.stamp ? &op : nullptr;
}

// A key at `t`, holding what covered `t` before.
void split_at(int64_t t) {
  auto& m = seek_ops();
  if (t >= time_end || m.count(t)) return;
  auto it = m.upper_bound(t);
  seek_cover c{};
  if (it != m.begin()) c = std::prev(it)->second;
  m.emplace(t, c);
}

// [from, to) gets `op`, for live lines, the rest, or both; equal neighbours merge.
void cover(int64_t from, int64_t to, const seek_op& op, bool rest, bool live) {
  if (from >= to) return;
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
    if (next->second == it->second) m.erase(next);
    else it = next;
  }
}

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

// "forget" at this pass: the live lines that had played before it are let go.
uint32_t forget_pass = 0;
uint32_t forget_walk = 0;
bool let_go(const rec_event* e) {
  return forget_pass > e->pass && e->played && rec_origin_is_live(e->origin) && !e->loaded;
}

// A take's seek line of each run (the run's last line): the runs after it wait until it played.
std::map<uint32_t, rec_event*>& run_seeks() {
  static std::map<uint32_t, rec_event*> m;
  return m;
}

// --- Counts and marks -------------------------------------------------------------------
// The event of each origin that plays last (the one latest in list order).
rec_event* last_of[8] = {};

void list_changed() {
  rec_list.hint = &rec_list.head;
  rec_list.swept = &rec_list.head;
  rec_list.aged = &rec_list.head;
  ++rec_list.cuts;
}

// An event leaves the list's counts (its node is freed or becomes the spare).
void uncount(rec_event* e) {
  --rec_list.count;
  if (e->kept) --rec_list.kept;
  if (last_of[e->origin & 7] == e) last_of[e->origin & 7] = nullptr;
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
  e->played = played;
  e->pass = rec_list.pass;
  e->arrived = rec_walk_serial;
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
  e->run = run;
  ++rec_list.count;
  note_seek(e);
  note_last(e);
}

// A flood that meets the budget frame after frame logs once; so do seeks past what is held.
rec_walk_log_t budget_log{};
rec_walk_log_t lost_log{};

// A full list refuses events, with one line for each burst: refusals in frames that follow
// each other are one burst, however often played events make a little room between them.
rec_walk_log_t full_log{};
bool list_full() {
  if (rec_list.count < rec_list_max) return false;
  if (rec_walk_log_due(&full_log)) {
    int32_t waiting = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) waiting += !rec_is_played(e);
    log_msg("! record list full (%d events): further events refused (%d waiting to play, %d played "
            "kept)",
            rec_list.count, waiting, rec_list.count - waiting);
  }
  return true;
}

// The first event at or after time `t` in list order, or the spare.
rec_event* first_from(int32_t t) {
  if (rec_list.ordered) {
    rec_event* e = rec_index_first_from(rec_list.runs, t);
    return e ? e : rec_list.tail;
  }
  for (uint32_t r = 0; r <= rec_list.runs; ++r)
    if (rec_event* e = rec_index_first_from(r, t)) return e;
  return rec_list.tail;
}
}  // namespace

bool rec_walk_log_due(rec_walk_log_t* s) {
  const bool due = !s->seen || (s->walk != rec_walk_serial && s->walk + 1 != rec_walk_serial);
  s->seen = 1;
  s->walk = rec_walk_serial;
  return due;
}

bool rec_is_played(const rec_event* e) {
  if (!e || e == rec_list.tail) return false;
  if (e->dead || let_go(e)) return true;
  // Its line played again since it made this: what that play made stands in its place.
  if (e->made_by && e->made_by->plays != e->made_at) return true;
  const seek_op* op = op_at(e->time, rec_origin_is_live(e->origin));
  if (!op || op->stamp <= e->pass) return e->played != 0;
  if (op->kind == op_skip) return true;
  if (e->played && live_goto(e)) return true;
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
  seek_targets().clear();
  seek_target_unknown = false;
  seek_ops().clear();
  run_seeks().clear();
  late_queue().clear();
  for (rec_event*& e : late_taken()) e = nullptr;
  skip_gap = {};
  for (rec_event*& l : last_of) l = nullptr;
  rec_list.kept = 0;
  ++rec_list.jumps;
  ++rec_list.pass;
  rec_index_clear();
  full_log = {};  // an empty list ends a burst of refusals
  list_changed();
}

rec_event* rec_insert_event(int32_t time, const char* name, const char* value, uint8_t played) {
  if (!rec_recording_on || rec_recording_off || !name || list_full()) return nullptr;
  // The index finds the place without walking the events stamped later. In a take that seeks,
  // the runs after the one that plays wait behind its seek line: an event goes no further.
  uint32_t run = 0;
  const uint32_t last_run =
      !run_seeks().empty() && rec_list.hint != rec_list.tail ? rec_list.hint->run : UINT32_MAX;
  rec_event* place = rec_index_place(time, &run, last_run);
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
  // Placed before the playback's place: it waits in the late queue (the playback does not walk
  // back over what played). Placed just before it, the playback starts there.
  const bool before_hint = placed_before(rec_list.hint, run, time) && place != rec_list.hint;
  // Inside a jump not yet passed: the walk would pass it with the jump.
  const bool in_gap = skip_gap.on && time > skip_gap.from && time < skip_gap.to;
  if (place == rec_list.tail) {
    // The spare becomes the event; the new node is the next spare.
    holder = place;
    holder->next = node;
    node->prev = holder;
    rec_list.tail = node;
    // Cursors on the spare now stand on the new event, which nothing has looked at yet.
    fill(holder, time, n, v, played, 0, run);
    rec_index_add(holder);
  } else if (place == &rec_list.head) {
    // Earlier than every event: the first node's content moves on into the new node.
    *node = rec_list.head;
    node->prev = &rec_list.head;
    node->next->prev = node;
    rec_index_moved(&rec_list.head, node);
    for (rec_event*& l : last_of)
      if (l == &rec_list.head) l = node;
    for (auto* list : {&late_queue(), &late_taken()})
      for (rec_event*& q : *list)
        if (q == &rec_list.head) q = node;
    for (auto& rs : run_seeks())
      if (rs.second == &rec_list.head) rs.second = node;
    if (rec_insert_marks.maker_event == &rec_list.head) rec_insert_marks.maker_event = node;
    holder = &rec_list.head;
    holder->next = node;
    fill(holder, time, n, v, played, 0, node->run);
    rec_index_add(holder);
    // The cursors on the first node stand before both events; the others now stand after
    // the new one, which is unplayed or not yet looked at.
    if (rec_list.hint == holder) {
      if (played) rec_list.hint = node;
    } else if (!played) {
      late_push(holder);
    }
    rec_list.swept = holder;
    rec_list.aged = holder;
    if (!played && in_gap) late_push(holder);
    if (played) rec_take_recorded(holder);
    return holder;
  } else {
    holder = node;
    node->prev = place->prev;
    node->next = place;
    place->prev->next = node;
    place->prev = node;
    fill(holder, time, n, v, played, 0, run);
    rec_index_add(holder);
    // An event placed just before the sweep's marks has not been looked at yet; one placed
    // further back is held (the window or the bound frees it), a late one settles as it plays.
    if (place == rec_list.swept) {
      rec_list.swept = holder;
    } else if (placed_before(rec_list.swept, run, time)) {
      if (played) {
        holder->kept = 1;
        ++rec_list.kept;
      } else {
        holder->behind = 1;
      }
    }
    if (place == rec_list.aged) rec_list.aged = holder;
  }
  if (!played) {
    if (place == rec_list.hint) rec_list.hint = holder;
    else if (before_hint || in_gap) late_push(holder);
  }
  if (played) rec_take_recorded(holder);
  return holder;
}

void rec_insert(int32_t time, const char* name, const char* value, uint8_t played) {
  rec_insert_event(time, name, value, played);
}

rec_event* rec_append(int32_t time, const char* name, const char* value, uint8_t played) {
  if (list_full()) return nullptr;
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
    rec_list.ordered = 0;
    ++rec_list.runs;
  }
  e->next = node;
  node->prev = e;
  rec_list.tail = node;
  fill(e, time, n, v, played, 1, rec_list.runs);
  rec_index_add(e);
  if (is_named(e, "seek")) run_seeks()[e->run] = e;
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
  list_changed();
}

int32_t rec_find_time(const char* name) {
  if (!name) return -1;
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e->time;
  return -1;
}

void rec_seek_forward(int32_t time, int32_t now) {
  ++rec_list.jumps;
  const uint32_t stamp = ++rec_list.pass;
  const seek_op op{stamp, op_skip, time};
  const int64_t end = int64_t{time} + 1;
  cover(INT32_MIN, end, op, true, false);
  cover(now == INT32_MIN ? int64_t{INT32_MIN} : int64_t{now} + 1, end, op, false, true);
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
  rec_seek_forward(time, INT32_MIN);
  // Everything up to the time has played now: the playback goes on after it at once.
  if (rec_list.ordered && time != INT32_MAX && rec_list.hint != rec_list.tail &&
      rec_list.hint->time <= time)
    rec_list.hint = first_from(time + 1);
}

void rec_seek_back(int32_t time, int32_t now) {
  ++rec_list.jumps;
  const uint32_t stamp = ++rec_list.pass;
  const seek_op op{stamp, op_unplay, time};
  cover(time, time_end, op, true, false);
  // Live lines stamped in the seek's frame or later stay as they are.
  cover(time, now == INT32_MAX ? time_end : int64_t{now}, op, false, true);
  // A jump not yet passed ends where the seek begins.
  if (skip_gap.on && time < skip_gap.to) {
    skip_gap.to = time;
    if (skip_gap.to <= skip_gap.from + 1) skip_gap = {};
  }
  // The playback goes back to the first event that plays again (never forward). The sweep's
  // marks stay: what lies behind them was looked at, and plays again as it was kept. In a list
  // out of order they start over.
  if (!rec_list.ordered) {
    rec_list.hint = rec_list.swept = rec_list.aged = &rec_list.head;
  } else if (rec_list.hint == rec_list.tail || rec_list.hint->time >= time) {
    rec_list.hint = first_from(time);
  }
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
// Takes a freed event out of the list, its index and its counts.
void unlink_free(rec_event* e) {
  rec_index_drop(e);
  e->prev->next = e->next;
  e->next->prev = e->prev;
  uncount(e);
  release(e);
}

// The range loop the sweep last kept events for: when it changes, the sweep starts over.
rec_range_loop_t swept_loop{};
rec_walk_log_t keep_log{};
// What the sweep does with a played event: free it, keep it, or keep it for a live seek only
// for now (until the window passes it). `lost`: a seek back would have replayed it.
enum verdict_t { v_free, v_keep, v_keep_live };

verdict_t judge(const rec_event* e, int32_t floor, int32_t window, bool* lost) {
  *lost = false;
  if (e == &rec_list.head || e->late || e->loaded || !rec_is_played(e)) return v_keep;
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

void note_lost(const rec_event* e) {
  if (e->time > rec_list.lost_top) rec_list.lost_top = e->time;
}

int32_t script_floor() {
  const rec_range_loop_t& loop = rec_range_loop;
  return loop.on && loop.start < rec_list.seek_floor ? loop.start : rec_list.seek_floor;
}

int32_t window_start(int32_t now) {
  return now < INT32_MIN + rec_seek_window_ms ? INT32_MIN : now - rec_seek_window_ms;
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
  // Once a frame: the sweep's pass over what it holds is the cost.
  if (forget_walk == rec_walk_serial && forget_pass) return;
  forget_walk = rec_walk_serial;
  forget_pass = ++rec_list.pass;
  // The sweep looks at what it holds again, and frees what was let go.
  rec_list.aged = &rec_list.head;
  log_msg("> records < the live lines held for seeks back are let go");
}

void rec_free_played(int32_t now) {
  if (rec_walk_active) return;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on != swept_loop.on || loop.start != swept_loop.start)
    rec_list.swept = rec_list.aged = &rec_list.head;
  swept_loop = loop;
  const int32_t floor = script_floor();
  const int32_t window = window_start(now);
  bool lost = false;
  // What was played since the last sweep, short of the newest played events behind the
  // playback: freed, or kept and counted.
  rec_event* stop = rec_list.hint;
  for (int i = 0; i < rec_keep_recent && stop != rec_list.swept && stop->prev; ++i) stop = stop->prev;
  rec_event* e = rec_list.swept;
  // Up to the first event the playback has not passed (after a seek back, until it has passed
  // the mark again).
  while (e != stop && e != rec_list.tail && (e->late || rec_is_played(e))) {
    rec_event* next = e->next;
    if (judge(e, floor, window, &lost) == v_free) {
      if (lost) note_lost(e);
      if (rec_list.aged == e) rec_list.aged = next;
      unlink_free(e);
    } else if (e != &rec_list.head && !e->loaded && !e->kept && !e->late && rec_is_played(e)) {
      e->kept = 1;
      ++rec_list.kept;
    }
    e = next;
  }
  rec_list.swept = e;
  // Past the bound the earliest held events go, whatever could reach them.
  if (rec_list.kept > rec_seek_keep_max) {
    if (rec_walk_log_due(&keep_log))
      log_msg("! record list: more than %d played events held for seeks back - the earliest are "
              "freed",
              rec_seek_keep_max);
    bool passed_aged = false;
    for (e = &rec_list.head; e != rec_list.swept && rec_list.kept > rec_seek_keep_max;) {
      rec_event* next = e->next;
      passed_aged = passed_aged || e == rec_list.aged;
      if (e->kept && !e->late && rec_is_played(e)) {
        note_lost(e);
        unlink_free(e);
      }
      e = next;
    }
    if (passed_aged) rec_list.aged = e;
    return;
  }
  // Held events again, from where the window last stopped: those it passed go, up to the first
  // it still holds.
  e = rec_list.aged;
  while (e != rec_list.swept) {
    rec_event* next = e->next;
    if (e->kept && rec_is_played(e)) {
      const verdict_t v = judge(e, floor, window, &lost);
      if (v == v_keep_live) break;
      if (v == v_free) {
        if (lost) note_lost(e);
        unlink_free(e);
      }
    }
    e = next;
  }
  rec_list.aged = e;
}

namespace {
// One event of the walk: played, offered to the handlers, noted for the take.
// A line the walk under way must leave for after its jump (see walk_back).
bool sent_back_in_walk(const rec_event* e) {
  if (e->time >= walk_back.below) return false;
  const seek_op* op = op_at(e->time, rec_origin_is_live(e->origin));
  return op && op->kind == op_unplay && op->stamp >= walk_back.from_stamp && op->stamp > e->pass;
}

void play_one(rec_event* e, rec_special_fn special, rec_apply_fn apply, uint32_t cuts) {
  const uint32_t pass_before = rec_list.pass;
  ++rec_walk_played;
  e->played = 1;
  e->pass = rec_list.pass;
  // Played again: what it made before is made anew now (and the old stands dead).
  if (e->own) ++e->own->plays;
  const uint8_t outer_origin = rec_insert_origin;
  const rec_insert_marks_t outer_marks = rec_insert_marks;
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
  if (rec_list.pass != pass_before && e->time > walk_back.below) walk_back.below = e->time;
  if (rec_list.cuts == cuts) rec_take_played(e);
}

bool is_take_seek(const rec_event* e) { return is_named(e, "seek"); }

// In a list out of order, the first event of the run after `e`'s; null when none, or when
// the run ends in a take's seek line that has not played (the runs after it wait for it).
rec_event* next_run(const rec_event* e) {
  const auto rs = run_seeks().find(e->run);
  if (rs != run_seeks().end() && !rec_is_played(rs->second)) return nullptr;
  return e->run < rec_list.runs ? rec_index_first_from(e->run + 1, INT32_MIN) : nullptr;
}

// A late event that played (or never will): it stands behind the sweep's marks, so it is freed
// or counted as held here.
void settle_late(rec_event* e) {
  e->late = 0;
  e->behind = 0;
  if (e == rec_list.hint || e == rec_list.swept || e == rec_list.aged) return;
  bool lost = false;
  const int32_t now = rec_walk_now;
  if (judge(e, script_floor(), window_start(now), &lost) == v_free) {
    if (lost) note_lost(e);
    unlink_free(e);
  } else if (!e->kept) {
    e->kept = 1;
    ++rec_list.kept;
  }
}

// The late queue's events due now, before the walk from the hint (those inserted while it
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
    if (e->time > now || e->hold_walk == walk || sent_back_in_walk(e)) {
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
}  // namespace

void rec_play_due(int32_t now, rec_special_fn special, rec_apply_fn apply) {
  if (++rec_walk_serial == 0) rec_walk_serial = 1;  // 0 marks no walk
  const uint32_t walk = rec_walk_serial;
  const uint8_t outer_active = rec_walk_active;
  const int32_t outer_now = rec_walk_now;
  const walk_back_t outer_back = walk_back;
  walk_back = {rec_list.pass + 1, INT32_MIN};
  rec_take_walk(now);
  rec_walk_active = 1;
  rec_walk_now = now;
  rec_walk_played = 0;
  uint32_t cuts = rec_list.cuts;
  bool stopped = play_late(now, special, apply, walk, &cuts);
  rec_event* e = rec_list.hint;
  while (!stopped && e != rec_list.tail) {
    if (rec_is_played(e)) {
      // The hint moves only over played events it stands on.
      if (rec_list.hint == e) rec_list.hint = e->next;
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
      rec_event* at = e->time < skip_gap.to ? first_from(skip_gap.to) : e;
      if (rec_list.hint == e) {
        rec_list.hint = at;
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
      rec_event* at = rec_index_first_from(e->run, walk_back.below);
      if (!at) at = next_run(e);
      if (!at) break;
      e = at;
      continue;
    }
    if (e->time > now) {
      if (rec_list.ordered) break;
      rec_event* n = next_run(e);
      if (!n) break;
      e = n;
      continue;
    }
    // What a trigger inserted while this walk ran plays from the next walk on, so a trigger
    // whose event fires it again cannot loop inside one frame.
    if (e->hold_walk == walk) {
      e = e->next;
      continue;
    }
    if (rec_walk_played >= rec_walk_budget) {
      stopped = true;
      break;
    }
    if (rec_list.hint == e) rec_list.hint = e->next;
    const bool seek_line = is_take_seek(e);
    play_one(e, special, apply, cuts);
    if (rec_list.cuts != cuts) {
      // A handler removed events, perhaps this one: start again from the hint (played
      // events are skipped, so nothing plays twice).
      cuts = rec_list.cuts;
      e = rec_list.hint;
      continue;
    }
    // A take's seek: the lines after it play at the clock it set, from the next frame on.
    if (seek_line) break;
    rec_event* next = e->next;
    if (e->behind) settle_late(e);
    e = next;
  }
  if (stopped && rec_walk_log_due(&budget_log))
    log_msg("! more than %d events due in one frame: the rest play in the next", rec_walk_budget);
  rec_walk_active = outer_active;
  rec_walk_now = outer_now;
  walk_back = outer_back;
}

// The record list: one time-ordered list of event lines, its switches and its playback walk.
#include <cstdlib>
#include <cstring>
#include <set>

#include "control/control.h"
#include "control/evt_script.h"
#include "control/rec_index.h"
#include "core/log.h"

rec_list_t rec_list{{}, &rec_list.head, &rec_list.head, 1, 0, 0, &rec_list.head, &rec_list.head,
                    0, INT32_MIN, INT32_MAX, 0, {}, 0};
int32_t rec_list_max = rec_list_max_default;
int32_t rec_seek_keep_max = rec_seek_keep_max_default;
uint8_t rec_take_on = 0;
uint8_t rec_recording_on = 1;
uint8_t rec_insert_origin = rec_origin_live;
rec_insert_marks_t rec_insert_marks{};
uint32_t rec_walk_serial = 0;
int32_t rec_walk_played = 0;
uint8_t rec_walk_active = 0;
int32_t rec_walk_now = 0;
int32_t rec_fail_allocs = 0;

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

int32_t& waiting_of(const rec_event* e) { return rec_list.waiting[e->origin & 7]; }

// An event leaves the list's counts (its node is freed or becomes the spare).
void uncount(const rec_event* e) {
  --rec_list.count;
  if (e->kept) --rec_list.kept;
  if (!e->played) --waiting_of(e);
}

void release(rec_event* e) {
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

void list_changed() {
  rec_list.hint = &rec_list.head;
  rec_list.swept = &rec_list.head;
  rec_list.aged = &rec_list.head;
  ++rec_list.cuts;
}

// A goto that a script, a state or a launch put in the list may seek back to its target when it
// plays, so what was made once from there on is kept (live seeks have the window instead).
// The targets themselves tell which remade events a seek can land after their maker.
std::set<int32_t>& seek_targets() {
  static std::set<int32_t> t;
  return t;
}
bool seek_target_unknown = false;  // a goto whose target shows only as it plays

void note_seek(const rec_event* e) {
  if (rec_origin_is_live(e->origin) || std::strcmp(e->name, "goto") != 0) return;
  const int32_t to = e->value ? evt_goto_reach(e->time, e->value) : e->time;
  if (to >= e->time) return;
  if (to < rec_list.seek_floor) rec_list.seek_floor = to;
  if (!e->value || std::strchr(e->value, '{') || std::strcmp(e->value, "<realtime>") == 0)
    seek_target_unknown = true;
  else
    seek_targets().insert(to);
}

// Whether a seek of the list (not a live one) can land after `from` and not after `to`.
bool script_lands_in(int32_t from, int32_t to) {
  if (seek_target_unknown) return true;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on && loop.start > from && loop.start <= to) return true;
  const auto it = seek_targets().upper_bound(from);
  return it != seek_targets().end() && *it <= to;
}

// The fields of an event inserted now at `time`: its texts, flag, origin and what it inherits.
void fill(rec_event* e, int32_t time, char* name, char* value, uint8_t played, uint8_t loaded,
          uint32_t run) {
  const rec_insert_marks_t& m = rec_insert_marks;
  e->time = time;
  e->name = name;
  e->value = value;
  e->played = played;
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
  e->kept = 0;
  e->run = run;
  ++rec_list.count;
  if (played) {
    if (time > rec_list.played_top) rec_list.played_top = time;
  } else {
    ++waiting_of(e);
  }
  note_seek(e);
}

// Whether `x` stands after an event just placed in `run` at `time` (not at the front).
bool placed_before(const rec_event* x, uint32_t run, int32_t time) {
  return x == rec_list.tail || x->run > run || (x->run == run && x->time > time);
}

// A flood that meets the budget frame after frame logs once; so do too many seeks.
rec_walk_log_t budget_log{};
rec_walk_log_t seek_log{};

// A full list refuses events, with one line for each burst: refusals in frames that follow
// each other are one burst, however often played events make a little room between them.
rec_walk_log_t full_log{};
bool list_full() {
  if (rec_list.count < rec_list_max) return false;
  if (rec_walk_log_due(&full_log)) {
    int32_t waiting = 0;
    for (int32_t w : rec_list.waiting) waiting += w;
    log_msg("! record list full (%d events): further events refused (%d waiting to play, %d played "
            "kept)",
            rec_list.count, waiting, rec_list.count - waiting);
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

void rec_event_set_played(rec_event* e, uint8_t played) {
  if (!e || e == rec_list.tail || (e->played != 0) == (played != 0)) return;
  e->played = played ? 1 : 0;
  if (played) {
    --waiting_of(e);
    if (e->time > rec_list.played_top) rec_list.played_top = e->time;
  } else {
    ++waiting_of(e);
  }
}

void rec_clear() {
  free_after(rec_list.head.next);
  std::free(rec_list.head.name);
  std::free(rec_list.head.value);
  rec_list.head = {};
  rec_list.tail = &rec_list.head;
  rec_list.ordered = 1;
  rec_list.count = 0;
  rec_list.runs = 0;
  rec_list.played_top = INT32_MIN;
  rec_list.seek_floor = INT32_MAX;
  seek_targets().clear();
  seek_target_unknown = false;
  rec_list.kept = 0;
  for (int32_t& w : rec_list.waiting) w = 0;
  ++rec_list.jumps;
  rec_index_clear();
  full_log = {};  // an empty list ends a burst of refusals
  list_changed();
}

void rec_insert(int32_t time, const char* name, const char* value, uint8_t played) {
  if (!rec_recording_on || rec_recording_off || !name || list_full()) return;
  // The index finds the place without walking the events stamped later.
  uint32_t run = 0;
  rec_event* place = rec_index_place(time, &run);
  char* n = nullptr;
  char* v = nullptr;
  auto* node = static_cast<rec_event*>(rec_alloc(sizeof(rec_event)));
  if (!node || !copy_text(name, &n) || !copy_text(value, &v)) {
    std::free(node);
    std::free(n);
    rec_recording_on = 0;
    log_msg("Record ALLOC ERROR - stopping event recording");
    return;
  }
  *node = {};
  rec_event* holder;  // the node that now holds the new event
  if (place == rec_list.tail) {
    // The spare becomes the event; the new node is the next spare.
    holder = place;
    holder->next = node;
    node->prev = holder;
    rec_list.tail = node;
    // Cursors on the spare now stand on the new event, which nothing has looked at yet.
    fill(holder, time, n, v, played, 0, run);
    rec_index_add(holder);
    return;
  }
  if (place == &rec_list.head) {
    // Earlier than every event: the first node's content moves on into the new node.
    *node = rec_list.head;
    node->prev = &rec_list.head;
    node->next->prev = node;
    rec_index_moved(&rec_list.head, node);
    holder = &rec_list.head;
    holder->next = node;
    fill(holder, time, n, v, played, 0, node->run);
    rec_index_add(holder);
    // The cursors on the first node stand before both events; the others now stand after
    // the new one, which is unplayed or not yet looked at.
    if (rec_list.hint == holder) {
      if (played) rec_list.hint = node;
    } else if (!played) {
      rec_list.hint = holder;
    }
    rec_list.swept = holder;
    rec_list.aged = holder;
    return;
  }
  holder = node;
  node->prev = place->prev;
  node->next = place;
  place->prev->next = node;
  place->prev = node;
  fill(holder, time, n, v, played, 0, run);
  rec_index_add(holder);
  if (!played && placed_before(rec_list.hint, run, time)) rec_list.hint = holder;
  // An event placed before the sweep's marks has not been looked at yet.
  if (placed_before(rec_list.swept, run, time)) rec_list.swept = holder;
  if (placed_before(rec_list.aged, run, time)) rec_list.aged = holder;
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
  return e;
}

void rec_cut_after(int32_t time) {
  rec_event* e = &rec_list.head;
  while (e != rec_list.tail && e->time <= time) e = e->next;
  if (e == rec_list.tail) return;
  if (e == &rec_list.head) {
    rec_clear();
    return;
  }
  // `e` becomes the spare: its texts and everything after it go.
  for (rec_event* gone = e; gone != rec_list.tail; gone = gone->next) {
    rec_index_drop(gone);
    uncount(gone);
  }
  free_after(e->next);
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

void rec_set_played_until(int32_t time) {
  ++rec_list.jumps;
  for (rec_event* e = rec_list.hint; e != rec_list.tail; e = e->next) {
    // In a list in order nothing later waits before the hint's stretch ends.
    if (rec_list.ordered && e->time > time) break;
    if (!e->played && e->time <= time) rec_event_set_played(e, 1);
  }
}

void rec_unmark_span(int32_t time, int32_t live_from) {
  ++rec_list.jumps;
  // In a list in order only the stretch from the first event at `time` to the last played
  // one is walked; the events waiting later are not.
  rec_event* e = &rec_list.head;
  if (rec_list.ordered) {
    e = rec_index_first_from(rec_list.runs, time);
    if (!e) e = rec_list.tail;
  }
  const int32_t old_top = rec_list.played_top;
  rec_event* first = nullptr;  // the first event that plays again
  int32_t stays_top = INT32_MIN;
  for (; e != rec_list.tail; e = e->next) {
    if (rec_list.ordered && e->time > old_top) break;
    if (!e->played || e->time < time) continue;
    const bool anew = e->remade && e->maker >= time;
    const bool own_frame = rec_origin_is_live(e->origin) && e->time >= live_from;
    if (anew || own_frame) {
      // Its line plays again and makes it anew: this one goes once swept, and no later seek
      // plays it.
      if (anew) e->maker = rec_maker_outside;
      if (e->time > stays_top) stays_top = e->time;
      continue;
    }
    rec_event_set_played(e, 0);
    if (!first) first = e;
  }
  // The playback and the sweep go back to the first event that plays again (never forward):
  // nothing before it became unplayed. In a list out of order they start over.
  if (!rec_list.ordered) {
    rec_list.hint = rec_list.swept = rec_list.aged = &rec_list.head;
  } else if (first) {
    auto back = [first](rec_event*& x) {
      if (x == rec_list.tail || x->time > first->time) x = first;
      else if (x->time == first->time) x = rec_index_first_from(first->run, first->time);
    };
    back(rec_list.hint);
    back(rec_list.swept);
    back(rec_list.aged);
  }
  // What stays played: the events before `time` and those kept above.
  const int32_t below = old_top < time ? old_top : time == INT32_MIN ? INT32_MIN : time - 1;
  rec_list.played_top = below > stays_top ? below : stays_top;
}

void rec_unmark_from(int32_t time) { rec_unmark_span(time, INT32_MAX); }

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
// for now (until the window passes it).
enum verdict_t { v_free, v_keep, v_keep_live };

verdict_t judge(const rec_event* e, int32_t floor, int32_t window) {
  if (e == &rec_list.head || !e->played || e->loaded) return v_keep;
  if (e->remade) {
    // Made again by its line: a seek replays it only when it lands after that line.
    if (e->time <= e->maker) return v_free;
    if (script_lands_in(e->maker, e->time)) return v_keep;
  } else if (e->time >= floor) {
    return v_keep;
  }
  return e->time >= window ? v_keep_live : v_free;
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
  if (first == rec_list.tail || !first->played) return;
  rec_event* e = first->next;
  while (e != rec_list.tail && e->played) {
    rec_event* n = e->next;
    unlink_free(e);
    e = n;
  }
  list_changed();
}

void rec_free_played(int32_t now) {
  if (rec_walk_active || rec_take_on) return;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on != swept_loop.on || loop.start != swept_loop.start)
    rec_list.swept = rec_list.aged = &rec_list.head;
  swept_loop = loop;
  const int32_t floor = script_floor();
  const int32_t window = window_start(now);
  // What was played since the last sweep, short of the newest played events behind the
  // playback: freed, or kept and counted.
  rec_event* stop = rec_list.hint;
  for (int i = 0; i < rec_keep_recent && stop != rec_list.swept && stop->prev; ++i) stop = stop->prev;
  rec_event* e = rec_list.swept;
  while (e != stop && e != rec_list.tail) {
    rec_event* next = e->next;
    if (judge(e, floor, window) == v_free) {
      if (rec_list.aged == e) rec_list.aged = next;
      unlink_free(e);
    } else if (e->played && e != &rec_list.head && !e->loaded && !e->kept) {
      e->kept = 1;
      ++rec_list.kept;
    }
    e = next;
  }
  rec_list.swept = stop;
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
      if (e->kept && e->played) unlink_free(e);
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
    if (e->kept && e->played) {
      const verdict_t v = judge(e, floor, window);
      if (v == v_keep_live) break;
      if (v == v_free) unlink_free(e);
    }
    e = next;
  }
  rec_list.aged = e;
}

void rec_play_due(int32_t now, rec_special_fn special, rec_apply_fn apply) {
  if (++rec_walk_serial == 0) rec_walk_serial = 1;  // 0 marks no walk
  const uint32_t walk = rec_walk_serial;
  const uint8_t outer_active = rec_walk_active;
  const int32_t outer_now = rec_walk_now;
  rec_walk_active = 1;
  rec_walk_now = now;
  rec_walk_played = 0;
  uint32_t cuts = rec_list.cuts;
  const uint32_t jumps = rec_list.jumps;
  rec_event* e = rec_list.hint;
  while (e != rec_list.tail) {
    if (e->played) {
      // The hint moves only over played events it stands on.
      if (rec_list.hint == e) rec_list.hint = e->next;
      e = e->next;
      continue;
    }
    if (e->time > now) {
      if (rec_list.ordered) break;
      e = e->next;
      continue;
    }
    // What a trigger inserted while this walk ran plays from the next walk on, so a trigger
    // whose event fires it again cannot loop inside one frame.
    if (e->hold_walk == walk) {
      e = e->next;
      continue;
    }
    if (rec_walk_played >= rec_walk_budget) {
      if (rec_walk_log_due(&budget_log))
        log_msg("! more than %d events due in one frame: the rest play in the next",
                rec_walk_budget);
      break;
    }
    if (rec_list.jumps - jumps >= static_cast<uint32_t>(rec_walk_seek_max)) {
      if (rec_walk_log_due(&seek_log))
        log_msg("! more than %d seeks in one frame: the rest play in the next", rec_walk_seek_max);
      break;
    }
    ++rec_walk_played;
    rec_event_set_played(e, 1);
    if (rec_list.hint == e) rec_list.hint = e->next;
    const uint8_t outer_origin = rec_insert_origin;
    const rec_insert_marks_t outer_marks = rec_insert_marks;
    rec_insert_origin = e->origin;
    // What the handlers insert this line makes again when it plays again; what its macro makes
    // is made once, as the line itself was.
    rec_insert_marks = {e->depth, 0, e->expand_spent, e->family, 1, e->time};
    const bool consumed = special && special(e) != 0;
    if (!consumed && rec_list.cuts == cuts) {
      if (e->value && !std::strchr(e->value, ';')) {
        rec_insert_marks.remade = e->remade;
        rec_insert_marks.maker = e->maker;
        rec_expand_event(e);
        rec_insert_marks.remade = 1;
        rec_insert_marks.maker = e->time;
      }
      // What the handler inserts shares what is left of the line's expansion.
      rec_insert_marks.expand_spent = e->expand_spent;
      rec_insert_marks.family = e->family;
      if (apply) apply(e);
    }
    rec_insert_origin = outer_origin;
    rec_insert_marks = outer_marks;
    if (rec_list.cuts != cuts) {
      // A handler removed events, perhaps this one: start again from the hint (played
      // events are skipped, so nothing plays twice).
      cuts = rec_list.cuts;
      e = rec_list.hint;
      continue;
    }
    e = e->next;
  }
  rec_walk_active = outer_active;
  rec_walk_now = outer_now;
}

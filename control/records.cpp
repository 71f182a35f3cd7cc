// The record list: one time-ordered list of event lines, its switches and its playback walk.
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "core/log.h"

rec_list_t rec_list{{}, &rec_list.head, &rec_list.head, 1, 0, 0, &rec_list.head};
int32_t rec_list_max = rec_list_max_default;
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

void release(rec_event* e) {
  std::free(e->name);
  std::free(e->value);
  std::free(e);
}

// Frees everything after `last`, which becomes the last event (or, as the first node, the
// spare when `keep_first` is false).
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
  ++rec_list.cuts;
}

// The marks of an event inserted now at `time`: its origin and what it inherits.
void mark(rec_event* e, int32_t time) {
  const rec_insert_marks_t& m = rec_insert_marks;
  e->origin = rec_insert_origin;
  // Nesting counts only among events the walk in progress plays: a line due later starts
  // over, so a script that inserts itself a second later loops for good.
  e->depth = rec_walk_active && time <= rec_walk_now ? m.depth : 0;
  e->hold_walk = m.held ? rec_walk_serial : 0;
  e->expand_spent = m.expand_spent;
  e->family = m.family;
}

// A flood that meets the budget frame after frame logs once.
rec_walk_log_t budget_log{};

// A full list refuses events, with one line for each burst: refusals in frames that follow
// each other are one burst, however often played events make a little room between them.
rec_walk_log_t full_log{};
bool list_full() {
  if (rec_list.count < rec_list_max) return false;
  if (rec_walk_log_due(&full_log)) {
    // No unplayed event stands before the hint.
    int32_t waiting = 0;
    for (const rec_event* e = rec_list.hint; e != rec_list.tail; e = e->next) waiting += !e->played;
    log_msg("! record list full (%d events): further events refused (%d waiting to play, %d played "
            "kept)",
            rec_list.count, waiting, rec_list.count - waiting);
  }
  return true;
}

// The range loop the sweep last kept events for: when it changes, the sweep starts over.
rec_range_loop_t swept_loop{};
}  // namespace

bool rec_walk_log_due(rec_walk_log_t* s) {
  const bool due = !s->seen || (s->walk != rec_walk_serial && s->walk + 1 != rec_walk_serial);
  s->seen = 1;
  s->walk = rec_walk_serial;
  return due;
}

void rec_clear() {
  free_after(rec_list.head.next);
  std::free(rec_list.head.name);
  std::free(rec_list.head.value);
  rec_list.head = {};
  rec_list.tail = &rec_list.head;
  rec_list.ordered = 1;
  rec_list.count = 0;
  full_log = {};  // an empty list ends a burst of refusals
  list_changed();
}

void rec_insert(int32_t time, const char* name, const char* value, uint8_t played) {
  if (!rec_recording_on || rec_recording_off || !name || list_full()) return;
  // Search back from the spare: an append at or after the last time is one step.
  rec_event* place = rec_list.tail;
  bool passed_hint = place == rec_list.hint;
  bool passed_swept = place == rec_list.swept;
  while (place != &rec_list.head && place->prev->time > time) {
    place = place->prev;
    if (place == rec_list.hint) passed_hint = true;
    if (place == rec_list.swept) passed_swept = true;
  }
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
  } else if (place == &rec_list.head) {
    // Earlier than every event: the first node's content moves on into the new node.
    *node = rec_list.head;
    node->prev = &rec_list.head;
    node->next->prev = node;
    holder = &rec_list.head;
    holder->next = node;
    if (!played || rec_list.hint == &rec_list.head) rec_list.hint = played ? node : holder;
    passed_hint = false;
  } else {
    holder = node;
    node->prev = place->prev;
    node->next = place;
    place->prev->next = node;
    place->prev = node;
  }
  holder->time = time;
  holder->name = n;
  holder->value = v;
  holder->played = played;
  holder->loaded = 0;
  mark(holder, time);
  ++rec_list.count;
  if (!played && passed_hint) rec_list.hint = holder;
  // An event placed before the sweep's mark has not been looked at yet.
  if (passed_swept) rec_list.swept = holder;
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
  if (e != &rec_list.head && e->prev->time > time) rec_list.ordered = 0;
  e->next = node;
  node->prev = e;
  rec_list.tail = node;
  e->time = time;
  e->name = n;
  e->value = v;
  e->played = played;
  e->loaded = 1;
  mark(e, time);
  ++rec_list.count;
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
  for (const rec_event* gone = e; gone != rec_list.tail; gone = gone->next) --rec_list.count;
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
  for (rec_event* e = rec_list.hint; e != rec_list.tail; e = e->next)
    if (!e->played && e->time <= time) e->played = 1;
}

void rec_unmark_from(int32_t time) {
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (e->played && e->time >= time) e->played = 0;
  rec_list.hint = &rec_list.head;
  rec_list.swept = &rec_list.head;
}

void rec_drop_played() {
  rec_event* first = &rec_list.head;
  if (first == rec_list.tail || !first->played) return;
  rec_event* e = first->next;
  while (e != rec_list.tail && e->played) {
    rec_event* n = e->next;
    release(e);
    --rec_list.count;
    e = n;
  }
  first->next = e;
  e->prev = first;
  list_changed();
}

void rec_free_played() {
  if (rec_walk_active || rec_take_on) return;
  const rec_range_loop_t& loop = rec_range_loop;
  if (loop.on != swept_loop.on || loop.start != swept_loop.start) rec_list.swept = &rec_list.head;
  swept_loop = loop;
  // Stop short of the newest played events behind the playback.
  rec_event* stop = rec_list.hint;
  for (int i = 0; i < rec_keep_recent && stop != rec_list.swept && stop->prev; ++i) stop = stop->prev;
  rec_event* e = rec_list.swept;
  while (e != stop && e != rec_list.tail) {
    rec_event* next = e->next;
    // The first node is the list's own; a seek back replays the loaded lines, and the loop
    // replays everything from its start. What other lines made is made again by them.
    const bool keep = e == &rec_list.head || !e->played || e->loaded || (loop.on && e->time >= loop.start);
    if (!keep) {
      e->prev->next = next;
      next->prev = e->prev;
      release(e);
      --rec_list.count;
    }
    e = next;
  }
  rec_list.swept = stop;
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
    ++rec_walk_played;
    e->played = 1;
    if (rec_list.hint == e) rec_list.hint = e->next;
    const uint8_t outer_origin = rec_insert_origin;
    const rec_insert_marks_t outer_marks = rec_insert_marks;
    rec_insert_origin = e->origin;
    rec_insert_marks = {e->depth, 0, e->expand_spent, e->family};
    const bool consumed = special && special(e) != 0;
    if (!consumed && rec_list.cuts == cuts) {
      if (e->value && !std::strchr(e->value, ';')) rec_expand_event(e);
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

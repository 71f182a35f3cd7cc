// The record list's index of times: for each run of the list (a stretch in time order) and each
// time in it, the run's first event at that time. With it an insertion finds its place in a
// step that does not grow with the events stamped later than it, however many wait.
#pragma once
#include <cstdint>

struct rec_event;

void rec_index_clear();
// `e` is linked into the list with its run and time: it becomes the key's first event when the
// key is new (an insertion goes after the events of its own time).
void rec_index_add(rec_event* e);
// Before `e` leaves the list: its key passes to the next event of the same run and time.
void rec_index_drop(rec_event* e);
// The first node's event moved into `to` (an event earlier than all took the first node).
void rec_index_moved(const rec_event* from, rec_event* to);
// Where rec_insert puts an event of time `t`: after the last event in list order not later
// than it, among the runs `first_run` to `last_run`. The event to link it before (the spare when
// it goes last, the first node when it goes before every event) and the run it joins. When no
// run from `first_run` on starts early enough, it goes first in `first_run`.
rec_event* rec_index_place(int32_t t, uint32_t* run, uint32_t last_run = UINT32_MAX,
                           uint32_t first_run = 0);
// In run `run`, the first event at or after time `t`; null when there is none.
rec_event* rec_index_first_from(uint32_t run, int32_t t);
// What follows run `run` in the list: the first event of a later run, or null (the spare).
rec_event* rec_index_after_run(uint32_t run);

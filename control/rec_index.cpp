#include "control/rec_index.h"

#include <map>

#include "control/control.h"

namespace {
// Keys in list order: the run, then the time.
uint64_t key(uint32_t run, int32_t time) {
  return uint64_t{run} << 32 | (static_cast<uint32_t>(time) ^ 0x80000000u);
}
uint32_t run_of(uint64_t k) { return static_cast<uint32_t>(k >> 32); }

std::map<uint64_t, rec_event*>& index() {
  static std::map<uint64_t, rec_event*> m;
  return m;
}
}  // namespace

void rec_index_clear() { index().clear(); }

void rec_index_add(rec_event* e) { index().try_emplace(key(e->run, e->time), e); }

void rec_index_drop(rec_event* e) {
  auto& m = index();
  const uint64_t k = key(e->run, e->time);
  auto it = m.find(k);
  if (it == m.end() || it->second != e) return;
  rec_event* n = e->next;
  if (n && n != rec_list.tail && key(n->run, n->time) == k)
    it->second = n;
  else
    m.erase(it);
}

void rec_index_moved(const rec_event* from, rec_event* to) {
  auto it = index().find(key(to->run, to->time));
  if (it != index().end() && it->second == from) it->second = to;
}

rec_event* rec_index_place(int32_t t, uint32_t* run, uint32_t last_run, uint32_t first_run) {
  auto& m = index();
  *run = rec_list.runs < last_run ? rec_list.runs : last_run;
  if (m.empty()) return rec_list.tail;
  // From the last run back: the place lies in the last run whose first event is not later
  // than t (every event of the runs after it is later). A list in order has one run.
  auto it = last_run >= rec_list.runs ? m.end() : m.lower_bound(key(last_run + 1, INT32_MIN));
  while (it != m.begin()) {
    --it;
    const uint32_t r = run_of(it->first);
    if (r < first_run) break;
    auto first = m.lower_bound(key(r, INT32_MIN));
    if (first->second->time <= t) {
      *run = r;
      auto after = m.upper_bound(key(r, t));
      return after == m.end() ? rec_list.tail : after->second;
    }
    it = first;
  }
  if (first_run == 0) {
    *run = run_of(m.begin()->first);
    return &rec_list.head;
  }
  // Before the first event of `first_run` (or where it would stand).
  *run = first_run;
  auto at = m.lower_bound(key(first_run, INT32_MIN));
  return at == m.end() ? rec_list.tail : at->second;
}

rec_event* rec_index_first_from(uint32_t run, int32_t t) {
  auto& m = index();
  auto it = m.lower_bound(key(run, t));
  return it == m.end() || run_of(it->first) != run ? nullptr : it->second;
}

rec_event* rec_index_after_run(uint32_t run) {
  if (run == UINT32_MAX) return nullptr;
  auto& m = index();
  auto it = m.lower_bound(key(run + 1, INT32_MIN));
  return it == m.end() ? nullptr : it->second;
}

// Render order of sources whose render writes state shared by every row showing them: inside
// the render workers' pass such rows take turns, lowest row first, so a frame never depends
// on which thread got there first.
#include <condition_variable>
#include <mutex>

#include "sources/host/render_order.h"

#include "sources/host/source_host.h"
#include "sources/host/source_host_internal.h"

namespace {
std::mutex order_lock;
std::condition_variable order_cv;
bool pass_open = false;
// Per row: the flagged source it showed when the pass opened (-1 none) and whether its
// render of this pass is over. Taken at the opening, so a row emptied mid-pass still counts.
int32_t shown[4] = {-1, -1, -1, -1};
bool rendered[4] = {};

bool lower_rows_done(int32_t row) {
  for (int32_t r = 0; r < row; ++r)
    if (shown[r] == shown[row] && !rendered[r]) return false;
  return true;
}
}  // namespace

void src_render_order_open(int on) {
  {
    std::lock_guard<std::mutex> lk(order_lock);
    pass_open = on != 0;
    for (int32_t r = 0; r < 4; ++r) {
      rendered[r] = false;
      shown[r] = -1;
      const source_entry* e = on ? src_row_entry(r) : nullptr;
      if (e && (e->kind & src_kind_shared_render)) shown[r] = source_rows[r].source;
    }
  }
  order_cv.notify_all();
}

void src_render_order_wait(int32_t row) {
  if (row < 0 || row > 3) return;
  std::unique_lock<std::mutex> lk(order_lock);
  if (!pass_open || shown[row] < 0) return;
  order_cv.wait(lk, [row] { return !pass_open || lower_rows_done(row); });
}

void src_render_order_done(int32_t row) {
  if (row < 0 || row > 3) return;
  {
    std::lock_guard<std::mutex> lk(order_lock);
    if (!pass_open) return;
    rendered[row] = true;
  }
  order_cv.notify_all();
}

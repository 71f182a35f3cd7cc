#include "sources/host/source_host.h"

#include <cstdlib>
#include <cstring>

#include "app/mem.h"

source_entry source_registry[] = {
    {nullptr, nullptr, 0, 0, nullptr, 0},
};

mixer_row source_rows[source_row_count] = {
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
    {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
};
int32_t src_input_focus = 0;
void* pe_live_block = nullptr;
int32_t pe_live_size = 0;
uint8_t* pe_stage_copy[4] = {};

namespace {
std::atomic<src_test_render_fn> test_render{nullptr};

bool valid_row(int32_t r) { return r >= 0 && r < source_row_count; }
}  // namespace

void src_set_test_render(src_test_render_fn fn) { test_render.store(fn, std::memory_order_release); }

void src_row_render(int32_t row, uint32_t** frame_slot) {
  if (!frame_slot || !*frame_slot || !valid_row(row)) return;
  if (src_test_render_fn fn = test_render.load(std::memory_order_acquire)) {
    fn(row, *frame_slot);
    return;
  }
  // No source in the row: the row shows black.
  std::memset(*frame_slot, 0,
              static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
}

void src_row_copy(int32_t from, int32_t to, int32_t) {
  if (!valid_row(from) || !valid_row(to) || from == to) return;
  source_rows[to].source_index = source_rows[from].source_index;
}

void src_row_swap(int32_t a, int32_t b, int32_t) {
  if (!valid_row(a) || !valid_row(b) || a == b) return;
  int32_t t = source_rows[a].source_index;
  source_rows[a].source_index = source_rows[b].source_index;
  source_rows[b].source_index = t;
}

void src_rows_rotate(int32_t count, int32_t) {
  int n = count > 0 ? 4 : 3;
  int32_t first = source_rows[0].source_index;
  for (int i = 0; i + 1 < n; ++i) source_rows[i].source_index = source_rows[i + 1].source_index;
  source_rows[n - 1].source_index = first;
}

void src_rows_release() {
  for (auto& r : source_rows) {
    std::free(r.params);
    r.params = nullptr;
    r.source_index = -1;
  }
  for (auto& s : pe_stage_copy) {
    std::free(s);
    s = nullptr;
  }
}

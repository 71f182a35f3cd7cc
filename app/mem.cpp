/*
 * Hands out zeroed blocks on 64-byte boundaries, keeps a running total of the counted bytes, and
 * builds the frame buffers and row table from the current screen size. After a change of
 * screen_width or screen_height, frame_alloc_all and row_offsets_build must both run again.
 */
#include "app/mem.h"

#include <cstdlib>
#include <cstring>

#include "app/log.h"

std::atomic<int64_t> mem_total{0};
thread_local uint8_t app_error_flag = 0;
int32_t screen_width = 640;
int32_t screen_height = 480;
frame_pool_t frame_pool{};
uint32_t* frame_target = nullptr;
int32_t* row_offsets = nullptr;
int32_t row_offsets_rows = 0;

namespace {
void* spare_buffer = nullptr;
// The size the present pool was counted with; the screen size may have changed by the time the
// pool is freed.
int64_t pool_buffer_bytes = 0;
}

// The total grows by the requested size, not the rounded one, so mem_free needs that same size, or
// 0 for an uncounted block.
int mem_alloc(void* out_ptr_addr, int64_t size, int count) {
  void** out = static_cast<void**>(out_ptr_addr);
  *out = nullptr;
  if (size < 0 || size > (int64_t{1} << 40)) {
    log_msg("ALLOC_MEM ERROR [size:%lld]", static_cast<long long>(size));
    app_error_flag = 1;
    return 0;
  }
  // Round up so vector kernels may read whole 64-byte lines at the end of a block.
  size_t rounded = (static_cast<size_t>(size) + 63) & ~size_t{63};
  // 100 bytes become 128, while a request of 0 still gets a 64-byte block and a non-null pointer.
  if (rounded == 0) rounded = 64;
  void* p = std::aligned_alloc(64, rounded);
  if (!p) {
    log_msg("ALLOC_MEM ERROR [size:%lld]", static_cast<long long>(size));
    app_error_flag = 1;
    return 0;
  }
  std::memset(p, 0, rounded);
  *out = p;
  if (count) mem_total.fetch_add(size, std::memory_order_relaxed);
  return 1;
}

void mem_free(void* p, int64_t counted) {
  if (!p) return;
  std::free(p);
  if (counted) mem_total.fetch_sub(counted, std::memory_order_relaxed);
}

// Has one row more than the screen: 640 x 480 gives 640 * 4 * 481 = 1231360 bytes.
int64_t frame_bytes() {
  return static_cast<int64_t>(screen_width) * 4 * (static_cast<int64_t>(screen_height) + 1);
}

void frame_free_all() {
  uint32_t** slots[] = {&frame_pool.frame_main, &frame_pool.frame_output, &frame_pool.frame_aux_a,
                        &frame_pool.frame_aux_b, &frame_pool.frame_aux_c};
  for (auto* s : slots) {
    mem_free(*s, *s ? pool_buffer_bytes : 0);
    *s = nullptr;
  }
  for (auto& f : frame_pool.frame_work) { mem_free(f, f ? pool_buffer_bytes : 0); f = nullptr; }
  for (auto& f : frame_pool.frame_stage) { mem_free(f, f ? pool_buffer_bytes : 0); f = nullptr; }
  for (auto& f : frame_pool.frame_chan) { mem_free(f, f ? pool_buffer_bytes : 0); f = nullptr; }
  for (auto& f : frame_pool.frame_mix) { mem_free(f, f ? pool_buffer_bytes : 0); f = nullptr; }
  frame_target = nullptr;
}

void frame_alloc_all() {
  // A second engine run re-allocates at the current size instead of leaking the old pool.
  frame_free_all();
  pool_buffer_bytes = frame_bytes();
  // A slot that fails stays null and the others are still tried.
  auto one = [](uint32_t*& slot) { mem_alloc(&slot, pool_buffer_bytes, 1); };
  one(frame_pool.frame_main);
  one(frame_pool.frame_output);
  one(frame_pool.frame_aux_a);
  for (auto& f : frame_pool.frame_work) one(f);
  for (int i = 0; i < 4; ++i) {
    one(frame_pool.frame_stage[i]);
    one(frame_pool.frame_chan[i]);
  }
  one(frame_pool.frame_mix[0]);
  one(frame_pool.frame_aux_c);
  one(frame_pool.frame_aux_b);
  for (int i = 1; i < 8; ++i) one(frame_pool.frame_mix[i]);
}

void mem_free_spare() {
  std::free(spare_buffer);
  spare_buffer = nullptr;
}

void row_offsets_build() {
  int32_t rows = screen_height + 1 > 2048 ? screen_height + 1 : 2048;
  if (rows != row_offsets_rows) {
    std::free(row_offsets);
    row_offsets = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(rows)));
    // A count of 0 after a failure makes the next call try again.
    row_offsets_rows = row_offsets ? rows : 0;
    if (!row_offsets) return;
  }
  // Refilled even when the row count is unchanged, because the width may differ. Entries count
  // pixels, not bytes: row 3 at width 640 is 1920.
  for (int32_t y = 0; y < rows; ++y) row_offsets[y] = y * screen_width;
}

#include "core/mem.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/bands.h"
#include "core/frame_ring.h"
#include "core/log.h"
#include "platform/plat_mem.h"

std::atomic<int64_t> mem_total{0};
thread_local uint8_t app_error_flag = 0;
int32_t screen_width = 640;
int32_t screen_height = 480;
frame_pool_t frame_pool{};
uint32_t* frame_target = nullptr;
uint32_t*& frame_output = frame_pool.frame_output;
uint32_t*& frame_work = frame_pool.frame_aux_a;
uint32_t*& frame_snapshot = frame_pool.frame_aux_b;
uint32_t*& frame_transition = frame_pool.frame_aux_c;
int32_t* row_offsets = nullptr;
int32_t row_offsets_rows = 0;

namespace {
void* spare_buffer = nullptr;
int64_t pool_buffer_bytes = 0;
constexpr int pool_owned_max = 40;
uint32_t* pool_owned[pool_owned_max] = {};
int pool_owned_count = 0;
}

namespace {
// The block behind mem_alloc; *cleared_bytes gets the bytes to clear (the rounded size), which
// are cleared here unless the caller clears them itself.
int alloc_block(void* out_ptr_addr, int64_t size, int count, bool clear, size_t* cleared_bytes) {
  void** out = static_cast<void**>(out_ptr_addr);
  *out = nullptr;
  if (size < 0 || size > (int64_t{1} << 40)) {
    log_msg("ALLOC_MEM ERROR [size:%lld]", static_cast<long long>(size));
    app_error_flag = 1;
    return 0;
  }
  // Round up so vector kernels may read whole 64-byte lines at the end of a block.
  size_t rounded = (static_cast<size_t>(size) + 63) & ~size_t{63};
  if (rounded == 0) rounded = 64;
  // Blocks of a frame and more start on a large page and ask for large pages: their first
  // write (the clearing below) is then a small part of the cost it is with 4 KB pages.
  const bool large = rounded >= plat_mem_large_page;
  if (large) rounded = (rounded + plat_mem_large_page - 1) & ~(plat_mem_large_page - 1);
  void* p = std::aligned_alloc(large ? plat_mem_large_page : 64, rounded);
  if (!p) {
    log_msg("ALLOC_MEM ERROR [size:%lld]", static_cast<long long>(size));
    app_error_flag = 1;
    return 0;
  }
  if (large) plat_mem_advise_large(p, rounded);
  if (clear) std::memset(p, 0, rounded);
  if (cleared_bytes) *cleared_bytes = rounded;
  *out = p;
  if (count) mem_total.fetch_add(size, std::memory_order_relaxed);
  return 1;
}
}  // namespace

int mem_alloc(void* out_ptr_addr, int64_t size, int count) {
  return alloc_block(out_ptr_addr, size, count, true, nullptr);
}

void mem_free(void* p, int64_t counted) {
  if (!p) return;
  std::free(p);
  if (counted) mem_total.fetch_sub(counted, std::memory_order_relaxed);
}

int64_t frame_bytes() {
  return static_cast<int64_t>(screen_width) * 4 * (static_cast<int64_t>(screen_height) + 1);
}

void frame_free_all() {
  // Roles move between slots by pointer exchange, so the blocks are freed from the list of what
  // was allocated, never slot by slot (a slot may hold another slot's block by now).
  for (int i = 0; i < pool_owned_count; ++i) {
    mem_free(pool_owned[i], 0);
    mem_total.fetch_sub(pool_buffer_bytes, std::memory_order_relaxed);
  }
  pool_owned_count = 0;
  frame_pool = frame_pool_t{};
  frame_target = nullptr;
}

namespace {
// Each frame starts at its own offset within a 4 KiB page: frames allocated alike would all
// share one page offset, and a kernel reading one frame while writing another would then stall
// on false store-to-load dependencies (a third of the speed of some blends).
// With `unclear` the block is left for the caller to clear: its base and byte count go there.
void one(uint32_t*& slot, std::pair<uint32_t*, size_t>* unclear = nullptr) {
  slot = nullptr;
  if (pool_owned_count >= pool_owned_max) return;
  const int64_t stagger = int64_t{pool_owned_count % 32} * 128;
  uint32_t* base = nullptr;
  size_t bytes = 0;
  if (!alloc_block(&base, pool_buffer_bytes + stagger, 0, unclear == nullptr, &bytes)) return;
  mem_total.fetch_add(pool_buffer_bytes, std::memory_order_relaxed);
  pool_owned[pool_owned_count++] = base;
  slot = base + stagger / 4;
  if (unclear) *unclear = {base, bytes};
}
}  // namespace

void frame_ring_alloc() {
  if (!frame_pool.frame_main || pool_buffer_bytes <= 0) return;
  // The first touch of a quarter of a GB (at 3840 x 2160) costs the system's page clearing:
  // the crew shares the clearing, so the frame that takes the ring stalls a fraction as long.
  for (uint32_t*& f : frame_pool.frame_mix) {
    if (f) continue;
    std::pair<uint32_t*, size_t> block{nullptr, 0};
    one(f, &block);
    if (!block.first) continue;
    uint32_t* base = block.first;
    auto clear = [base](int64_t lo, int64_t hi) { std::memset(base + lo, 0, static_cast<size_t>(hi - lo) * 4); };
    bands_for(static_cast<int64_t>(block.second / 4), 1024, clear);
  }
}

void frame_alloc_all() {
  // A second engine run re-allocates at the current size instead of leaking the old pool.
  frame_free_all();
  pool_buffer_bytes = frame_bytes();
  one(frame_pool.frame_main);
  one(frame_pool.frame_output);
  one(frame_pool.frame_aux_a);
  for (auto& f : frame_pool.frame_work) one(f);
  for (int i = 0; i < 4; ++i) {
    one(frame_pool.frame_stage[i]);
    one(frame_pool.frame_chan[i]);
  }
  one(frame_pool.frame_aux_c);
  one(frame_pool.frame_aux_b);
  for (auto& f : frame_pool.frame_work2) one(f);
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
    row_offsets_rows = row_offsets ? rows : 0;
    if (!row_offsets) return;
  }
  for (int32_t y = 0; y < rows; ++y) row_offsets[y] = y * screen_width;
}

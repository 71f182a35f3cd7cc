#include "core/mem.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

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
uint8_t pool_stagger[pool_owned_max] = {};  // each block's offset, in 128-byte steps
int pool_owned_count = 0;
}

namespace {
// Blocks of a frame and more come from the system as mapped zeros (their pages take memory only
// once written); their sizes are kept here for the release.
std::mutex mapped_m;
std::unordered_map<void*, size_t> mapped;

// The block behind mem_alloc, zero-filled.
int alloc_block(void* out_ptr_addr, int64_t size, int count) {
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
  // Blocks of a frame and more start on a large page and ask for large pages, and come zeroed
  // from the system: a buffer some source or effect never writes costs no memory, and the first
  // write of each 2 MB costs a small part of what it does with 4 KB pages.
  const bool large = rounded >= plat_mem_large_page;
  void* p = nullptr;
  if (large) {
    rounded = (rounded + plat_mem_large_page - 1) & ~(plat_mem_large_page - 1);
    p = plat_mem_map(rounded);
    if (p) {
      const size_t used = (static_cast<size_t>(size) + 63) & ~size_t{63};
      // Large pages over the whole ones the block fills: its last, partly used large page would
      // otherwise hold 2 MB however little of it the block covers (a 1280 x 720 frame: 4 MB
      // for 3.7). That part takes small pages as written.
      plat_mem_advise_large(p, used);
      // The system's pages past the block are no allocation the sanitizer knows: mark them so
      // an overrun of a large block is still caught (a no-op in other builds).
      ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + used, rounded - used);
      std::lock_guard<std::mutex> lk(mapped_m);
      mapped.emplace(p, rounded);
    }
  } else {
    p = std::aligned_alloc(64, rounded);
  }
  if (!p) {
    log_msg("ALLOC_MEM ERROR [size:%lld]", static_cast<long long>(size));
    app_error_flag = 1;
    return 0;
  }
  if (!large) std::memset(p, 0, rounded);
  *out = p;
  if (count) mem_total.fetch_add(size, std::memory_order_relaxed);
  return 1;
}
}  // namespace

int mem_alloc(void* out_ptr_addr, int64_t size, int count) {
  return alloc_block(out_ptr_addr, size, count);
}

void mem_free(void* p, int64_t counted) {
  if (!p) return;
  size_t n = 0;
  {
    std::lock_guard<std::mutex> lk(mapped_m);
    if (auto it = mapped.find(p); it != mapped.end()) {
      n = it->second;
      mapped.erase(it);
    }
  }
  if (n) {
    // The address range may come back as someone else's mapping: it leaves unmarked. Only the
    // last large page can hold marks (the round-up is less than one), and clearing the marks of
    // the whole block would make the sanitizer's own record of it resident.
    const size_t tail = n < plat_mem_large_page ? n : plat_mem_large_page;
    ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(p) + (n - tail), tail);
    plat_mem_unmap(p, n);
  }
  else std::free(p);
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
// `step` picks the offset (128 bytes each, 32 of them).
void one(uint32_t*& slot, int step) {
  slot = nullptr;
  if (pool_owned_count >= pool_owned_max) return;
  step %= 32;
  const int64_t stagger = int64_t{step} * 128;
  uint32_t* base = nullptr;
  if (!alloc_block(&base, pool_buffer_bytes + stagger, 0)) return;
  mem_total.fetch_add(pool_buffer_bytes, std::memory_order_relaxed);
  pool_stagger[pool_owned_count] = static_cast<uint8_t>(step);
  pool_owned[pool_owned_count++] = base;
  slot = base + stagger / 4;
}
}  // namespace

void frame_ring_alloc() {
  if (!frame_pool.frame_main || pool_buffer_bytes <= 0) return;
  // Frames of 2 MB and more come zeroed from the system and take memory as the ring's stores
  // (in bands over the crew) first write them; smaller ones are cleared here.
  // The ring's frames follow the 23 others in the offsets, also when made anew.
  for (int s = 0; s < 8; ++s)
    if (!frame_pool.frame_mix[s]) one(frame_pool.frame_mix[s], 23 + s);
}

void frame_ring_free() {
  for (uint32_t*& f : frame_pool.frame_mix) {
    // Only blocks the pool made: a slot may hold a frame lent by a test.
    for (int i = 0; f && i < pool_owned_count; ++i) {
      const int64_t stagger = int64_t{pool_stagger[i]} * 128;
      if (pool_owned[i] + stagger / 4 != f) continue;
      mem_free(pool_owned[i], 0);
      mem_total.fetch_sub(pool_buffer_bytes, std::memory_order_relaxed);
      for (int j = i + 1; j < pool_owned_count; ++j) {
        pool_owned[j - 1] = pool_owned[j];
        pool_stagger[j - 1] = pool_stagger[j];
      }
      --pool_owned_count;
      f = nullptr;
    }
  }
}

void frame_alloc_all() {
  // A second engine run re-allocates at the current size instead of leaking the old pool.
  frame_free_all();
  pool_buffer_bytes = frame_bytes();
  one(frame_pool.frame_main, pool_owned_count);
  one(frame_pool.frame_output, pool_owned_count);
  one(frame_pool.frame_aux_a, pool_owned_count);
  for (auto& f : frame_pool.frame_work) one(f, pool_owned_count);
  for (int i = 0; i < 4; ++i) {
    one(frame_pool.frame_stage[i], pool_owned_count);
    one(frame_pool.frame_chan[i], pool_owned_count);
  }
  one(frame_pool.frame_aux_c, pool_owned_count);
  one(frame_pool.frame_aux_b, pool_owned_count);
  for (auto& f : frame_pool.frame_work2) one(f, pool_owned_count);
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

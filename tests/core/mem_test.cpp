#include "core/mem.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/bands.h"
#include "core/frame_ring.h"
#include "core/log.h"
#include "tests/test_support.h"

using testsup::log_lines_since;

namespace {
// Restores the screen size a test changed, and releases the pool it made.
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  ~screen_guard() {
    frame_free_all();
    screen_width = w;
    screen_height = h;
    row_offsets_build();
  }
};

std::vector<uint32_t*> pool_slots() {
  std::vector<uint32_t*> s = {frame_pool.frame_main, frame_pool.frame_output, frame_pool.frame_aux_a,
                              frame_pool.frame_aux_b, frame_pool.frame_aux_c};
  for (auto* f : frame_pool.frame_work) s.push_back(f);
  for (auto* f : frame_pool.frame_stage) s.push_back(f);
  for (auto* f : frame_pool.frame_work2) s.push_back(f);
  for (auto* f : frame_pool.frame_chan) s.push_back(f);
  for (auto* f : frame_pool.frame_mix) s.push_back(f);
  return s;
}
}  // namespace

TEST(Mem, AllocCountsZeroFillsAndAligns) {
  struct alloc_case {
    int64_t size;
    int count;
    int64_t added;
  };
  const alloc_case cases[] = {{0, 1, 0}, {1000, 1, 1000}, {1000, 0, 0}, {4097, 1, 4097}};
  for (const auto& c : cases) {
    const int64_t before = mem_total.load();
    uint8_t* p = nullptr;
    ASSERT_EQ(mem_alloc(&p, c.size, c.count), 1) << c.size;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(mem_total.load() - before, c.added) << c.size;
    for (int64_t i = 0; i < c.size; ++i) ASSERT_EQ(p[i], 0) << i;
    mem_free(p, c.added);
    EXPECT_EQ(mem_total.load(), before);
  }
}

TEST(Mem, FailedAllocLeavesTotalAndFlags) {
  for (int64_t size : {int64_t{1} << 41, int64_t{-1}}) {
    const int64_t before = mem_total.load();
    app_error_flag = 0;
    int dummy = 0;
    int* p = &dummy;
    const int mark = log_count();
    EXPECT_EQ(mem_alloc(&p, size, 1), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(app_error_flag, 1);
    EXPECT_EQ(mem_total.load(), before);
    EXPECT_EQ(log_lines_since(mark),
              std::vector<std::string>{"ALLOC_MEM ERROR [size:" + std::to_string(size) + "]"});
  }
  app_error_flag = 0;
}

TEST(Mem, PoolAt1280x720) {
  screen_guard g;
  frame_free_all();
  screen_width = 1280;
  screen_height = 720;
  EXPECT_EQ(frame_bytes(), 3691520);
  const int64_t before = mem_total.load();
  frame_alloc_all();
  // The eight render-ring frames wait for the ring's first user.
  EXPECT_EQ(mem_total.load() - before, 23 * int64_t{3691520});
  for (auto* f : frame_pool.frame_mix) EXPECT_EQ(f, nullptr);
  frame_ring_alloc();
  EXPECT_EQ(mem_total.load() - before, 31 * int64_t{3691520});
  const auto slots = pool_slots();
  ASSERT_EQ(slots.size(), 31u);
  std::set<uint32_t*> distinct(slots.begin(), slots.end());
  EXPECT_EQ(distinct.size(), 31u);
  EXPECT_EQ(distinct.count(nullptr), 0u);
  // Zero-filled, spare row included.
  EXPECT_EQ(frame_pool.frame_mix[7][1280 * 721 - 1], 0u);
  // Made once: a second call adds nothing.
  uint32_t* const ring7 = frame_pool.frame_mix[7];
  frame_ring_alloc();
  EXPECT_EQ(frame_pool.frame_mix[7], ring7);
  EXPECT_EQ(mem_total.load() - before, 31 * int64_t{3691520});

  // A second run re-allocates rather than adding a second pool to the total.
  frame_alloc_all();
  EXPECT_EQ(mem_total.load() - before, 23 * int64_t{3691520});
  frame_ring_alloc();
  EXPECT_EQ(mem_total.load() - before, 31 * int64_t{3691520});
  frame_free_all();
  EXPECT_EQ(mem_total.load(), before);
  for (auto* s : pool_slots()) EXPECT_EQ(s, nullptr);
}

// The ring's frames go back to the system and come again zeroed; a frame the pool did not
// make stays in its slot, and the other pool frames keep their blocks.
TEST(Mem, RingFreedAndMadeAgain) {
  screen_guard g;
  frame_free_all();
  screen_width = 64;
  screen_height = 40;  // blocks under a large page: cleared by the pool itself
  const int64_t before = mem_total.load();
  frame_alloc_all();
  frame_ring_alloc();
  const auto others = pool_slots();
  uint32_t* const ring3 = frame_pool.frame_mix[3];
  std::fill(ring3, ring3 + frame_bytes() / 4, 0x77u);
  std::vector<uint32_t> lent(static_cast<size_t>(frame_bytes() / 4), 5u);
  frame_pool.frame_mix[6] = lent.data();
  frame_ring_free();
  for (int s = 0; s < 8; ++s) EXPECT_EQ(frame_pool.frame_mix[s], s == 6 ? lent.data() : nullptr) << s;
  EXPECT_EQ(mem_total.load() - before, 24 * frame_bytes());  // 23 and the lent slot's own block
  const auto after = pool_slots();
  for (size_t i = 0; i < 23; ++i) EXPECT_EQ(after[i], others[i]) << i;
  frame_pool.frame_mix[6] = nullptr;
  frame_ring_alloc();
  EXPECT_EQ(mem_total.load() - before, 32 * frame_bytes());
  for (uint32_t* f : frame_pool.frame_mix) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::count(f, f + frame_bytes() / 4, 0u), frame_bytes() / 4);
  }
  frame_free_all();
  EXPECT_EQ(mem_total.load(), before);
}

// With a crew up the ring's first user finds its frames all zero, spare row included, even
// where the memory held pictures before, and counted once.
TEST(Mem, RingClearedInBandsAt1080p) {
  screen_guard g;
  frame_free_all();
  screen_width = 1920;
  screen_height = 1080;
  const int64_t before = mem_total.load();
  // Memory that held a picture, freed just before the ring asks for blocks of its size.
  for (int k = 0; k < 8; ++k) {
    uint32_t* p = nullptr;
    ASSERT_EQ(mem_alloc(&p, frame_bytes() + 4096, 0), 1);
    std::fill(p, p + frame_bytes() / 4, 0xDEADBEEFu);
    mem_free(p, 0);
  }
  frame_alloc_all();
  bands_crew_open(3);  // no worker waits: the caller takes every band
  frame_ring_alloc();
  bands_crew_close();
  EXPECT_EQ(mem_total.load() - before, 31 * frame_bytes());
  const size_t n = static_cast<size_t>(frame_bytes() / 4);
  for (uint32_t* f : frame_pool.frame_mix) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::count(f, f + n, 0u), static_cast<std::ptrdiff_t>(n));
  }
  frame_free_all();
  EXPECT_EQ(mem_total.load(), before);
}

namespace {
// The process's resident memory in KB, as the system counts it.
int64_t resident_kb() {
  const std::string status = testsup::read_file("/proc/self/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::stoll(status.substr(at + 6));
}

// KB resident in [p, p + n), whatever else the process does meanwhile.
int64_t resident_kb_of(const void* p, size_t n) {
  std::vector<unsigned char> pages((n + 4095) / 4096);
  if (mincore(const_cast<void*>(p), n, pages.data()) != 0) return -1;
  int64_t kb = 0;
  for (unsigned char c : pages) kb += (c & 1) * 4;
  return kb;
}
}  // namespace

// A block of frames comes zeroed on a large page, and memory stands behind only the parts that
// were written: a quarter of a GB that a source never fills costs next to nothing.
TEST(Mem, LargeBlocksHoldOnlyTheirWrittenPages) {
  const int64_t before = resident_kb();
  ASSERT_GT(before, 0);
  constexpr int64_t size = int64_t{256} << 20;
  uint8_t* p = nullptr;
  ASSERT_EQ(mem_alloc(&p, size, 0), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t{2} << 20), 0u);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[size - 1], 0);
  for (int64_t at : {int64_t{0}, size / 3, size / 2, size - 1}) p[at] = 7;
  const int64_t used = resident_kb() - before;
  EXPECT_LT(used, 32 << 10) << "KB resident after four writes into 256 MB";
  EXPECT_EQ(p[size / 2], 7);
  EXPECT_EQ(p[size / 2 + 1], 0);
  mem_free(p, 0);
  EXPECT_LE(resident_kb() - before, used);
}

// A block written whole holds about its size, not its size rounded up to large pages: a
// 1280 x 720 frame's last 2 MB page is little more than a third used.
TEST(Mem, WrittenBlockHoldsItsSizeNotTheRoundUp) {
  constexpr int64_t size = int64_t{1280} * 4 * 721;  // 3.52 MB of a 4 MB mapping
  uint8_t* p = nullptr;
  ASSERT_EQ(mem_alloc(&p, size, 0), 1);
  std::fill(p, p + size, uint8_t{9});
  const int64_t used = resident_kb_of(p, size_t{4} << 20);
  EXPECT_GE(used, size / 1024);
  EXPECT_LE(used, size / 1024 + 4) << "KB resident for a " << size / 1024 << " KB block";
  EXPECT_EQ(p[size - 1], 9);
  mem_free(p, 0);
}

#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
// The sanitizer still catches an overrun of a large block: the mapped pages past its 64-byte
// round-up are marked, and nothing stays marked once the block is gone.
TEST(Mem, LargeBlocksKeepTheirOverrunsVisibleToTheSanitizer) {
  constexpr int64_t size = (int64_t{3} << 20) + 5;
  uint8_t* p = nullptr;
  ASSERT_EQ(mem_alloc(&p, size, 0), 1);
  const int64_t used = (size + 63) & ~int64_t{63};
  EXPECT_FALSE(__asan_address_is_poisoned(p + used - 1));
  EXPECT_TRUE(__asan_address_is_poisoned(p + used));
  EXPECT_TRUE(__asan_address_is_poisoned(p + (int64_t{4} << 20) - 1));
  mem_free(p, 0);
  EXPECT_FALSE(__asan_address_is_poisoned(p + used));
}
#endif

TEST(Mem, PoolFollowsResizeOnlyWhenReallocated) {
  screen_guard g;
  frame_free_all();
  screen_width = 320;
  screen_height = 200;
  const int64_t before = mem_total.load();
  frame_alloc_all();
  screen_width = 640;
  screen_height = 480;
  EXPECT_EQ(mem_total.load() - before, 23 * int64_t{320 * 4 * 201});
  frame_alloc_all();
  EXPECT_EQ(mem_total.load() - before, 23 * int64_t{640 * 4 * 481});
  frame_ring_alloc();  // at the size of the pool it joins
  EXPECT_EQ(mem_total.load() - before, 31 * int64_t{640 * 4 * 481});
  frame_free_all();
  EXPECT_EQ(mem_total.load(), before);
}

TEST(Mem, RowOffsets) {
  screen_guard g;
  struct size_case {
    int32_t w, h;
  };
  for (const auto& c : {size_case{1280, 720}, size_case{4096, 2160}, size_case{640, 480}}) {
    screen_width = c.w;
    screen_height = c.h;
    row_offsets_build();
    ASSERT_NE(row_offsets, nullptr);
    ASSERT_GE(row_offsets_rows, 2048);
    ASSERT_GE(row_offsets_rows, c.h);
    EXPECT_EQ(row_offsets[0], 0);
    EXPECT_EQ(row_offsets[2047], 2047 * c.w);
    EXPECT_EQ(row_offsets[c.h - 1], (c.h - 1) * c.w);
    EXPECT_EQ(row_offsets[row_offsets_rows - 1], (row_offsets_rows - 1) * c.w);
  }
}

TEST(Mem, SwapPtr) {
  uint32_t a = 1, b = 2;
  uint32_t* pa = &a;
  uint32_t* pb = &b;
  mem_swap_ptr(pa, pb);
  EXPECT_EQ(pa, &b);
  EXPECT_EQ(pb, &a);
}

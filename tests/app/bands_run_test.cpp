// Whole-frame loops in fixed bands: the shares cover every item once on aligned starts, the
// engine thread spreads them over the render workers, and any other caller runs them whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "app/eng_render.h"
#include "app/engine.h"
#include "core/bands.h"

namespace {
struct share_case {
  int64_t n, align;
  int count;
};

TEST(BandsShare, CoverEveryItemOnceOnAlignedStarts) {
  const share_case cases[] = {{0, 1, 4},     {1, 1, 4},       {3, 16, 4},        {17, 16, 4},
                              {1000, 2, 3},  {921600, 16, 4}, {8294400, 16, 4}, {1366 * 768, 1366, 4},
                              {57600, 16, 2}, {100, 0, 0}};
  for (const share_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " items, align " << c.align << ", " << c.count << " bands");
    const int count = c.count < 1 ? 1 : c.count;
    const int64_t align = c.align < 1 ? 1 : c.align;
    int64_t next = 0, smallest = c.n, largest = 0;
    for (int k = 0; k < count; ++k) {
      int64_t first = -1, size = -1;
      bands_share(c.n, c.align, k, c.count, &first, &size);
      EXPECT_EQ(first, next);
      EXPECT_GE(size, 0);
      if (first < c.n) EXPECT_EQ(first % align, 0);
      next = first + size;
      smallest = std::min(smallest, size);
      largest = std::max(largest, size);
    }
    EXPECT_EQ(next, c.n);
    // Even shares: no band more than one aligned unit longer than another.
    if (c.n >= align * count) EXPECT_LE(largest - smallest, align);
  }
}

struct record {
  std::vector<uint32_t>* out;
  std::atomic<int> calls{0};
};

void fill(void* ctx, int64_t first, int64_t count) {
  auto* r = static_cast<record*>(ctx);
  r->calls.fetch_add(1);
  for (int64_t i = first; i < first + count; ++i) (*r->out)[static_cast<size_t>(i)] += static_cast<uint32_t>(i * 2654435761u) | 1u;
}

std::vector<uint32_t> expected(int64_t n) {
  std::vector<uint32_t> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 2654435761u) | 1u;
  return v;
}

TEST(BandsShare, WithoutRunnerOneCallDoesAll) {
  bands_crew_close();
  std::vector<uint32_t> out(static_cast<size_t>(bands_min_items), 0);
  record r{&out};
  bands_run(bands_min_items, 16, fill, &r);
  EXPECT_EQ(r.calls.load(), 1);
  EXPECT_EQ(out, expected(bands_min_items));
}

// Render mode 4: three workers, the engine thread and the helpers for cores left free share
// four bands each; small ranges and other threads' calls run in one piece; every item is
// written exactly once either way.
TEST(BandsThreads, WorkersTakeTheBandsOfTheEngineThread) {
  const int64_t big = bands_min_items + 17;
  const uint8_t keep = eng_render_mode;
  eng_render_mode = 4;
  eng_render_start();
  ASSERT_TRUE(bands_ready());
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<uint32_t> out(static_cast<size_t>(big), 0);
    record r{&out};
    bands_run(big, 16, fill, &r);
    EXPECT_EQ(r.calls.load(), (4 + bands_spare_cores(3)) * bands_per_thread);
    EXPECT_EQ(out, expected(big));
  }
  {
    std::vector<uint32_t> out(static_cast<size_t>(bands_min_items - 1), 0);
    record r{&out};
    bands_run(bands_min_items - 1, 16, fill, &r);
    EXPECT_EQ(r.calls.load(), 1);
    EXPECT_EQ(out, expected(bands_min_items - 1));
  }
  std::vector<uint32_t> out(static_cast<size_t>(big), 0);
  record r{&out};
  std::thread other([&] { bands_run(big, 16, fill, &r); });
  other.join();
  EXPECT_EQ(r.calls.load(), 1);
  EXPECT_EQ(out, expected(big));
  eng_render_stop();
  EXPECT_FALSE(bands_ready());
  eng_render_mode = keep;
}
}  // namespace

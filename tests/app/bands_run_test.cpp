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
#include "core/avi_writer.h"
#include "core/bands.h"
#include "core/mem.h"
#include "gfx/pe_kernels.h"
#include "tests/test_support.h"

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
      if (first < c.n) { EXPECT_EQ(first % align, 0); }
      next = first + size;
      smallest = std::min(smallest, size);
      largest = std::max(largest, size);
    }
    EXPECT_EQ(next, c.n);
    // Even shares: no band more than one aligned unit longer than another.
    if (c.n >= align * count) { EXPECT_LE(largest - smallest, align); }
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

// The box blur's passes and the export's conversion, split over the crew at a large odd size:
// every pixel as the plain reference (or the writer outside the crew) gives it.
TEST(BandsThreads, BoxBlurAndExportConversionInBandsMatchTheWholeRuns) {
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = 1924;
  screen_height = 1083;
  const size_t n = size_t{1924} * 1083;
  std::vector<uint32_t> src(n);
  uint32_t seed = 12345;
  for (auto& p : src) {
    seed = seed * 1664525u + 1013904223u;
    p = seed;
  }
  const uint8_t keep_mode = eng_render_mode;
  eng_render_mode = 4;
  eng_render_start();
  ASSERT_TRUE(bands_ready());
  for (const int32_t size : {1, 8, 255}) {
    SCOPED_TRACE(size);
    std::vector<uint32_t> want(n, 0x5A000000u), got(n, 0x5A000000u);
    pe_box_pass_hor_ref(want.data(), src.data(), size);
    pe_box_pass_hor(got.data(), src.data(), size);
    EXPECT_TRUE(got == want) << "horizontal";
    want.assign(n, 0x5A000000u);
    got.assign(n, 0x5A000000u);
    pe_box_pass_ver_ref(want.data(), src.data(), size);
    pe_box_pass_ver(got.data(), src.data(), size);
    EXPECT_TRUE(got == want) << "vertical";
  }
  testsup::ScratchDir dir;
  for (const char* name : {"crew.avi", "alone.avi"}) {
    if (name[0] == 'a') eng_render_stop();
    avi_writer w;
    w.background = 1;
    ASSERT_EQ(avi_save_open(w, name, 1924, 1083, 25), 1);
    ASSERT_EQ(avi_save_frame(w, src.data(), 1924 * 4), avi_frame_written);
    ASSERT_EQ(avi_save_close(w), 1);
  }
  EXPECT_TRUE(testsup::read_file("crew.avi") == testsup::read_file("alone.avi"));
  eng_render_stop();
  eng_render_mode = keep_mode;
  screen_width = keep_w;
  screen_height = keep_h;
}
}  // namespace

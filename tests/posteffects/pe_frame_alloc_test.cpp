// Per-frame work that keeps its scratch from one frame to the next: after a first frame has
// made it, a frame allocates nothing (the sanitizers' allocator counts the calling thread's
// allocations).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "gfx/model.h"
#include "gfx/trifill.h"
#include "posteffects/kernels/channel_split.h"
#include "posteffects/painter/gpf_paint.h"
#include "tests/test_support.h"

namespace {
constexpr int32_t alloc_w = 96, alloc_h = 40;

struct frame_case {
  const char* what;
  std::function<void()> frame;
};

TEST(PeFrameAllocations, LaterFramesAllocateNothing) {
  if (!testsup::ThreadAllocations::available()) GTEST_SKIP() << "no allocator that reports its calls";
  const int32_t keep_w = screen_width, keep_h = screen_height;
  const uint32_t keep_seed = eng_rand_state();
  screen_width = alloc_w;
  screen_height = alloc_h;
  if (!coltab) gfx_init();
  std::mt19937 rng(5);
  std::vector<uint32_t> src(alloc_w * alloc_h), dst(alloc_w * alloc_h);
  std::vector<int32_t> lum(alloc_w * alloc_h);
  for (auto& p : src) p = rng() & 0x00FFFFFFu;
  // The triangle filler's edge tables belong to the graphics library and grow on their first use
  // at a frame size: made here, so only the frames' own allocations are counted.
  vertex corner[3]{};
  corner[1].sx = alloc_w - 1;
  corner[1].sy = alloc_h / 2;
  corner[2].sy = alloc_h - 1;
  face whole{};
  whole.a = &corner[0];
  whole.b = &corner[1];
  whole.c = &corner[2];
  const uint8_t grey[3] = {9, 9, 9};
  gfx_fill_face(dst.data(), 0, &whole, grey);
  // Each stroke kind; the first call draws one stroke, so later ones search from starts it
  // never drew.
  auto paint = [&](int32_t kind) {
    return [&, kind, calls = 0]() mutable {
      const int32_t strokes = calls++ == 0 ? 1 : 40;
      pe_gpf_paint(dst.data(), 0, src.data(), strokes, 6, kind, 255, 1, 2, 9, 0, 360, 360, 60, 0, 0, nullptr);
    };
  };
  const frame_case cases[] = {
      {"anaglyph", [&] { pe_anaglyph_paint(dst.data(), src.data(), lum.data(), 200); }},
      {"painter line", paint(0)},
      {"painter triangle", paint(1)},
      {"painter rectangle", paint(2)},
      {"painter ring", paint(3)},
      {"painter chain", paint(4)},
  };
  eng_srand(77);
  for (const frame_case& c : cases) {
    c.frame();
    const testsup::ThreadAllocations counted;
    c.frame();
    c.frame();
    EXPECT_EQ(counted.count(), 0) << c.what;
  }
  eng_srand(keep_seed);
  screen_width = keep_w;
  screen_height = keep_h;
}
}  // namespace

// The stroke painter with a fixed generator seed: what it draws from the generator, the chains
// it walks on flat and noisy sources, the recorder's calls, and that rejected strokes end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "posteffects/painter/gpf_paint.h"

namespace {
struct stroke_call {
  int32_t kind, x1, y1, x2, y2, x3, y3;
  uint8_t r, g, b, opacity;
};
std::vector<stroke_call> g_calls;
void record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
            const uint8_t* rgb, uint8_t opacity) {
  g_calls.push_back({kind, x1, y1, x2, y2, x3, y3, rgb[0], rgb[1], rgb[2], opacity});
}

class Painter : public ::testing::Test {
 protected:
  static constexpr int32_t W = 160, H = 120;
  int32_t old_w = screen_width, old_h = screen_height;
  uint32_t old_seed = eng_rand_state();
  std::vector<uint32_t> dst = std::vector<uint32_t>(W * H, 0);
  void SetUp() override {
    screen_width = W;
    screen_height = H;
    if (!coltab) gfx_init();
    g_calls.clear();
    eng_srand(4242);
  }
  void TearDown() override {
    screen_width = old_w;
    screen_height = old_h;
    eng_srand(old_seed);
    g_calls.clear();
  }
  static std::vector<uint32_t> flat(uint32_t px) { return std::vector<uint32_t>(W * H, px); }
  static std::vector<uint32_t> noise(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> f(W * H);
    for (auto& p : f) p = rng() & 0x00FFFFFFu;
    return f;
  }
  bool untouched() const {
    return std::all_of(dst.begin(), dst.end(), [](uint32_t v) { return v == 0; });
  }
  // The painter with the clip player's values except those a case changes.
  void paint(const std::vector<uint32_t>& src, int32_t strokes, int32_t kind, int32_t r_in,
             int32_t r_out, int32_t tol, int32_t segments = 75) {
    pe_gpf_paint(dst.data(), 0, src.data(), strokes, segments, kind, 255, 1, r_in, r_out, 0, 360,
                 360, tol, 0, 0, record);
  }
};

TEST_F(Painter, NoStrokesDrawNoRandomNumbers) {
  const auto src = noise(1);
  paint(src, 0, 4, 8, 16, 10);
  paint(src, -3, 0, 8, 16, 10);
  EXPECT_EQ(eng_rand_state(), 4242u);
  EXPECT_TRUE(untouched());
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Painter, InnerRadiusAboveOuterDrawsTwoNumbersPerStrokeAndNothingElse) {
  const auto src = noise(2);
  for (int32_t kind : {0, 1, 2, 3, 4, 7}) {
    eng_srand(4242);
    for (int i = 0; i < 2 * 25; ++i) eng_rand();
    const uint32_t want = eng_rand_state();
    eng_srand(4242);
    paint(src, 25, kind, 17, 16, 10);
    EXPECT_EQ(eng_rand_state(), want) << "kind " << kind;
  }
  EXPECT_TRUE(untouched());
  EXPECT_TRUE(g_calls.empty());
}

// One stroke per call, so each call's recorder lines are one chain.
TEST_F(Painter, FlatSourceChainsOfSegmentCountUnlessTheyLeaveTheFrame) {
  const uint32_t px = 0x00C08040u;  // r 0xC0, g 0x80, b 0x40
  const auto src = flat(px);
  int full = 0;
  for (int stroke = 0; stroke < 40; ++stroke) {
    g_calls.clear();
    paint(src, 1, 4, 8, 16, 0);
    ASSERT_LE(g_calls.size(), 75u);
    for (size_t i = 0; i < g_calls.size(); ++i) {
      const stroke_call& c = g_calls[i];
      EXPECT_EQ(c.kind, 4);
      EXPECT_EQ(c.x3, 0);
      EXPECT_EQ(c.y3, 0);
      EXPECT_EQ(c.opacity, 255);
      EXPECT_EQ(c.r, 0xC0);
      EXPECT_EQ(c.g, 0x80);
      EXPECT_EQ(c.b, 0x40);
      ASSERT_TRUE(c.x2 >= 0 && c.x2 < W && c.y2 >= 0 && c.y2 < H);
      if (i > 0) {
        EXPECT_EQ(c.x1, g_calls[i - 1].x2);
        EXPECT_EQ(c.y1, g_calls[i - 1].y2);
      }
      const double len = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
      EXPECT_GE(len, 6.0);
      EXPECT_LE(len, 17.0);
    }
    if (g_calls.size() == 75u) {
      ++full;
    } else {
      // A short chain stopped where every ring around its last point leaves the frame.
      ASSERT_FALSE(g_calls.empty());
      const stroke_call& last = g_calls.back();
      EXPECT_TRUE(last.x2 < 17 || last.y2 < 17 || last.x2 >= W - 17 || last.y2 >= H - 17)
          << last.x2 << "," << last.y2;
    }
  }
  EXPECT_GT(full, 0);
  EXPECT_FALSE(untouched());
}

TEST_F(Painter, ChainEndPointsMatchTheStartPixel) {
  // Smooth bands with noise: chains wander but every point found is compared with the start.
  std::vector<uint32_t> src(W * H);
  std::mt19937 rng(9);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t n = rng() % 6, v = (x + y) & 255;
      src[y * W + x] = (v + n) << 16 | ((255 - v) + 0) << 8 | ((v / 2) + n);
    }
  int lines = 0;
  for (int stroke = 0; stroke < 60; ++stroke) {
    g_calls.clear();
    paint(src, 1, 4, 8, 16, 10);
    if (g_calls.empty()) continue;
    const uint32_t start = src[g_calls[0].y1 * W + g_calls[0].x1];
    for (const stroke_call& c : g_calls) {
      const uint32_t end = src[c.y2 * W + c.x2];
      for (int sh = 0; sh < 24; sh += 8)
        ASSERT_LE(std::abs(static_cast<int>((end >> sh) & 255) - static_cast<int>((start >> sh) & 255)), 10);
      EXPECT_EQ(c.r, (start >> 16) & 255);
      EXPECT_EQ(c.b, start & 255);
      ++lines;
    }
  }
  EXPECT_GT(lines, 60);
}

// On noise the searches find lone similar pixels but no line or triangle between them passes,
// so every attempt is rejected: the call must still end, having drawn nothing.
TEST_F(Painter, RejectedStrokesEndWithinTheAttemptBound) {
  const auto src = noise(3);
  for (int32_t kind : {0, 1}) {
    paint(src, 50, kind, 8, 16, 10);
    EXPECT_TRUE(untouched()) << "kind " << kind;
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Painter, FilledTrianglesOnAGreySourceAreRecordedOnce) {
  const auto src = flat(0x00505050u);
  paint(src, 12, 1, 8, 16, 0);
  ASSERT_EQ(g_calls.size(), 12u);
  for (const stroke_call& c : g_calls) {
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.r, 0x50);
    EXPECT_EQ(c.g, 0x50);
    EXPECT_EQ(c.b, 0x50);
    EXPECT_EQ(c.opacity, 255);
  }
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 0u) < W * H, true);
}

TEST_F(Painter, SimilarityTestsCompareTheFirstComponentWithByteZero) {
  // Pixel bytes B 10, G 20, R 30; a colour given as (10, 20, 30) matches it, (30, 20, 10) not.
  const auto src = flat(0x001E140Au);
  uint8_t match[3] = {10, 20, 30}, swapped[3] = {30, 20, 10};
  EXPECT_EQ(pe_gpf_line_test(0, 75, 5, 5, 40, 30, match, src.data()), 1);
  EXPECT_EQ(pe_gpf_line_test(0, 75, 5, 5, 40, 30, swapped, src.data()), 0);
  EXPECT_EQ(swapped[0], 30);
  EXPECT_EQ(pe_gpf_triangle_test(0, 90, 5, 5, 40, 30, 10, 60, match, src.data()), 1);
  EXPECT_EQ(match[0], 10);
  EXPECT_EQ(match[2], 30);
}
}  // namespace

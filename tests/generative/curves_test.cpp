// The "curves" source: paths made at reset, the gliding window, its wrap, and the strokes drawn
// on a small frame.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/random.h"
#include "sources/generative/curves.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

// One curve whose pieces run straight along row 10, 40 pixels each (x = 40 t), the rest unmade.
curves_state straight_curve() {
  // Value-initialising leaves the position at 0 and the other curves all zero, so that only curve
  // 0 can light pixels.
  curves_state s{};
  curves_curve& c = s.curves[0];
  c.segments = 29.0f;
  c.length = 0.3f;
  // The 29 pieces share their end points, so they need 2 * 29 + 1 = 59 points. Each middle point
  // lies halfway between its ends (0, 20, 40 for the first piece), which keeps x linear in t.
  for (int i = 0; i < 59; ++i) c.points[i] = {20.0f * static_cast<float>(i), 10.0f};
  return s;
}

// Columns of row 10 that are lit, as a range; -1 when none.
std::pair<int, int> lit_span(const SmallScreen& sc) {
  int lo = -1, hi = -1;
  for (int x = 0; x < screen_width; ++x)
    if (sc.at(x, 10)) {
      if (lo < 0) lo = x;
      hi = x;
    }
  // Dark gaps inside the range go unseen here, so callers also check the count from lit().
  return {lo, hi};
}

TEST(Curves, EveryMessageReportsTheLiveBlock) {
  SmallScreen sc(64, 32);
  curves_state row{};
  for (int32_t msg : {0, 1, 2, 3, 5, 6, 7, 9, 12, 255 + 256}) {
    const source_ctx c = sc.send(curves_proc, msg, &row, 0, "key,1");
    EXPECT_NE(c.live_block, nullptr);
    EXPECT_EQ(c.block_size, static_cast<int32_t>(sizeof(curves_state)));
  }
}

TEST(Curves, ResetMakesPathsThroughMidpointsOfPointsOverTwiceTheFrame) {
  SmallScreen sc(64, 32);
  gfx_srand(7);
  const source_ctx c = sc.send(curves_proc, SRC_MSG_RESET, nullptr);
  const curves_state& s = *static_cast<const curves_state*>(c.live_block);
  // The same seed replays the draws that reset made, so this holds only while reset draws x, then
  // y, for 32 points per curve, curve after curve.
  gfx_srand(7);
  for (const curves_curve& cv : s.curves) {
    float px[32], py[32];
    // All 32 pairs are drawn although the checks read only up to index 30; skipping the last would
    // shift the draws of the next curve.
    for (int i = 0; i < 32; ++i) {
      px[i] = static_cast<float>(gfx_rand() % 128 - 32);
      py[i] = static_cast<float>(gfx_rand() % 64 - 16);
    }
    EXPECT_EQ(cv.position, 0.0f);
    EXPECT_EQ(cv.length, 0.3f);
    EXPECT_EQ(cv.segments, 29.0f);
    EXPECT_EQ(cv.points[0].x, px[0]);
    EXPECT_EQ(cv.points[0].y, py[0]);
    for (int i = 0; i < 29; ++i) {
      EXPECT_EQ(cv.points[2 * i + 1].x, px[i + 1]);
      EXPECT_EQ(cv.points[2 * i + 1].y, py[i + 1]);
      EXPECT_EQ(cv.points[2 * i + 2].x, (px[i + 1] + px[i + 2]) * 0.5f);
      EXPECT_EQ(cv.points[2 * i + 2].y, (py[i + 1] + py[i + 2]) * 0.5f);
    }
    // The last piece ends at index 2 * 28 + 2 = 58, so the final slot stays 0.
    EXPECT_EQ(cv.points[59].x, 0.0f);
  }
}

TEST(Curves, WindowGlidesAndWraps) {
  curves_state s = straight_curve();
  curves_tick(&s, 0);
  EXPECT_EQ(s.curves[0].position, 0.0f);
  for (int i = 0; i < 3; ++i) curves_tick(&s, 20);
  float expect = 0.0f;
  // The sum is rounded to float after each tick, as the exact comparison needs; 3 * 0.04 computed
  // at once could differ in the last bit.
  for (int i = 0; i < 3; ++i) expect = static_cast<float>(20 * 0.002 + expect);
  EXPECT_EQ(s.curves[0].position, expect);
  EXPECT_NEAR(s.curves[0].position, 0.12f, 1e-6f);

  s.curves[0].position = 29.3f;
  curves_tick(&s, 0);
  EXPECT_NEAR(s.curves[0].position, 0.3f, 1e-5f);
  // Exactly 29 is not yet past the end and stays; the next tick adds 255 * 0.002 = 0.51, and 29.51
  // wraps to 0.51.
  s.curves[0].position = 29.0f;
  curves_tick(&s, 0);
  EXPECT_EQ(s.curves[0].position, 29.0f);
  curves_tick(&s, 255);
  EXPECT_NEAR(s.curves[0].position, 0.51f, 1e-5f);
}

TEST(Curves, RendersTheWindowOnly) {
  SmallScreen sc(64, 32);
  curves_state s = straight_curve();
  // Six samples t = 0 .. 0.25: x = 0 .. 10, five pieces from P[0].
  sc.send(curves_proc, SRC_MSG_RENDER, &s);
  EXPECT_EQ(lit_span(sc), std::make_pair(0, 10));
  EXPECT_EQ(sc.at(0, 10), 0xFEFEFEu);
  EXPECT_EQ(sc.at(5, 10), 0xFEFEFEu);
  EXPECT_EQ(sc.at(5, 11), 0u);
  // Columns 0 to 10 are 11 pixels, so this count rules out both gaps in the row and pixels on
  // other rows.
  EXPECT_EQ(sc.lit(), 11);
  // After three 20-ms ticks: samples t = 0.15 .. 0.4, x = 6 .. 16.
  for (int i = 0; i < 3; ++i) curves_tick(&s, 20);
  sc.send(curves_proc, SRC_MSG_RENDER, &s);
  // Columns 0 to 5 were lit before and are dark now, so each render must also clear the old
  // stroke.
  EXPECT_EQ(lit_span(sc), std::make_pair(6, 16));
  EXPECT_EQ(sc.lit(), 11);
  // At exactly 29 the window lies past the path's end.
  s.curves[0].position = 29.0f;
  sc.send(curves_proc, SRC_MSG_RENDER, &s);
  EXPECT_EQ(sc.lit(), 0);
  // A block never reset draws black.
  curves_state none{};
  sc.send(curves_proc, SRC_MSG_RENDER, &none);
  EXPECT_EQ(sc.lit(), 0);
  EXPECT_EQ(sc.frame[64 * 32], 0xDEADBEEFu);
}

TEST(Curves, LinesAndSaveChangeNothingAndRowsDiffer) {
  SmallScreen sc(64, 32);
  gentest::saved_lines().clear();
  source_ctx c = sc.send(curves_proc, SRC_MSG_RESET, nullptr);
  curves_state a;
  std::memcpy(&a, c.live_block, sizeof a);
  curves_state keep = a;
  sc.send(curves_proc, SRC_MSG_LOAD_LINE, &a, 0, "position,5");
  sc.send(curves_proc, SRC_MSG_SAVE, &a);
  EXPECT_EQ(std::memcmp(&a, &keep, sizeof a), 0);
  EXPECT_TRUE(gentest::saved_lines().empty());
  // Without a new seed the random sequence runs on, so a second reset gives other paths.
  c = sc.send(curves_proc, SRC_MSG_RESET, nullptr);
  EXPECT_NE(std::memcmp(&a, c.live_block, sizeof a), 0);
}
}  // namespace

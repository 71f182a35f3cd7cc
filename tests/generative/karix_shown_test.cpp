// The karix render that draws only what shows (boxes walked back to front against the fills
// drawn after them, the rest drawn in row bands) against the plain render that draws every box:
// the same frame and the same working palette entry for full layers in every shading mode,
// boxes of any size over each other, any scale, pan and cursor, on odd small frames and at
// 1280 x 720, alone and with helper threads taking bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "sources/generative/karix.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

struct world_case {
  int32_t full_layers;  // z 0.. of unit boxes, every colour and shading mode
  int32_t scattered;    // boxes of random sizes anywhere in layers 0..9
  float scale;
  int32_t pan_x, pan_y;
  uint32_t seed;
};

// The world and a row's block of the case; the cursor on a box that is drawn when there is one.
karix_params build(const world_case& c) {
  karix_world_clear();
  karix_world_init();
  karix_reset(&karix_live);
  std::mt19937 rng(c.seed);
  for (int64_t i = 0; i < int64_t{c.full_layers} * 65536; ++i) {
    karix_cell& cell = karix_cell_w(i);
    cell.obj = 2;
    cell.size_x = cell.size_y = cell.size_z = 1;
    cell.col = static_cast<int32_t>(i & 31);
    cell.shade = static_cast<int32_t>(i % 13);
  }
  for (int32_t k = 0; k < c.scattered; ++k) {
    const int32_t x = static_cast<int32_t>(rng() % 40), y = 60 + static_cast<int32_t>(rng() % 196);
    karix_cell& cell = karix_cell_w(x + 256 * y + 65536 * static_cast<int32_t>(rng() % 10));
    cell.obj = 1 + static_cast<int32_t>(rng() % 33);
    const float frac = rng() % 3 == 0 ? 0.37f : 0.0f;
    cell.size_x = static_cast<float>(rng() % 9) + frac;
    cell.size_y = static_cast<float>(rng() % 9);
    cell.size_z = static_cast<float>(rng() % 9) + frac;
    cell.col = static_cast<int32_t>(rng() % 32);
    cell.shade = static_cast<int32_t>(rng() % 32);
  }
  karix_params p = karix_live;
  for (int t = 0; t < 3; ++t)
    for (int e = 0; e < 32; ++e)
      for (int k = 0; k < 3; ++k) p.palette[t][e][k] = static_cast<uint8_t>(rng());
  p.scale = c.scale;
  p.pan_x = c.pan_x;
  p.pan_y = c.pan_y;
  p.cur_index = static_cast<int32_t>(3 + 256 * 130 + 65536 * (c.full_layers > 0 ? c.full_layers - 1 : 0));
  return p;
}

const world_case cases[] = {
    {8, 0, 8.0f, 0, 0, 1},      {8, 0, 16.0f, 0, 0, 2},     {2, 300, 8.0f, -40, 100, 3},
    {1, 500, 3.7f, 20, -30, 4}, {3, 200, 0.6f, 0, 200, 5},  {0, 900, 12.5f, -90, 250, 6},
    {4, 100, 1.0f, -500, 0, 7}, {2, 400, 27.0f, 0, 300, 8},
};

void expect_same(const world_case& c, int32_t w, int32_t h) {
  SmallScreen sc(w, h);
  karix_params p = build(c);
  karix_params q = p;
  std::vector<uint32_t> ref(sc.frame.size(), 0xDEADBEEFu);
  karix_draw_ref(&q, ref.data(), true);
  for (const bool use_index : {true, false}) {
    karix_params r = p;
    std::fill(sc.frame.begin(), sc.frame.end(), 0xDEADBEEFu);
    karix_draw(&r, sc.frame.data(), use_index);
    ASSERT_EQ(sc.frame, ref) << w << "x" << h << " seed " << c.seed;
    EXPECT_EQ(0, std::memcmp(&r, &q, sizeof r)) << "working entry, seed " << c.seed;
  }
}
}  // namespace

TEST(KarixDraw, SmallOddFramesMatchTheBoxByBoxRender) {
  for (const world_case& c : cases)
    for (const int32_t w : {1, 2, 31, 67})
      for (const int32_t h : {1, 3, 45}) expect_same(c, w, h);
}

TEST(KarixDraw, FullFrameMatchesTheBoxByBoxRender) {
  for (const world_case& c : {cases[0], cases[2], cases[5]}) expect_same(c, 1280, 720);
}

// A box's reach from its anchor and sizes is the reach of its faces, near the frame and far
// (anchors and sizes around the limits where the sums stop being whole or near), NaN and
// infinite sizes included.
TEST(KarixDraw, BoxReachMatchesItsFaces) {
  std::mt19937 rng(11);
  const float sizes[] = {0.0f, -0.0f, 1.0f, 0.37f, -3.5f, 7.99f, 151356.0f, 151357.0f, 262143.0f, 262144.0f,
                         131071.9f, 131072.0f, -131072.0f, 1e9f, -1e9f, 3e38f, INFINITY, -INFINITY, NAN};
  const int32_t anchors[] = {0, -1, 5, 719, 1280, 524287, 524288, -524287, -524288, 1048575, INT32_MAX, INT32_MIN};
  const auto any_size = [&] {
    switch (rng() % 3) {
      case 0: return sizes[rng() % std::size(sizes)];
      case 1: return static_cast<float>(rng() % 200000) / 8.0f * (rng() % 2 ? 1.0f : -1.0f);
      default: return static_cast<float>(rng() % 64) + static_cast<float>(rng() % 1000) / 997.0f;
    }
  };
  const auto any_anchor = [&] {
    return rng() % 2 ? anchors[rng() % std::size(anchors)] : static_cast<int32_t>(rng() % 3000) - 1000;
  };
  int32_t near = 0;
  for (int32_t k = 0; k < 20000; ++k) {
    const int32_t x = any_anchor(), y = any_anchor();
    const float w = any_size(), h = any_size(), d = any_size();
    int64_t fast[4] = {1, 2, 3, 4}, ref[4] = {1, 2, 3, 4};
    const bool is_near = karix_box_reach_ref(x, y, w, h, d, ref);
    ASSERT_EQ(karix_box_reach(x, y, w, h, d, fast), is_near) << x << " " << y << " " << w << " " << h << " " << d;
    if (!is_near) continue;
    ++near;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(fast[i], ref[i]) << i << ": " << x << " " << y << " " << w << " " << h << " " << d;
  }
  EXPECT_GT(near, 8000);
}

// Three helpers beside the drawing thread take its bands: the frame is the one drawn alone.
TEST(KarixThreads, BandsTakenByHelpersDrawTheSameFrame) {
  for (const world_case& c : {cases[1], cases[3]}) {
    SmallScreen sc(320, 180);
    karix_params p = build(c);
    karix_params q = p;
    std::vector<uint32_t> ref(sc.frame.size(), 0xDEADBEEFu);
    karix_draw_ref(&q, ref.data(), true);
    for (int round = 0; round < 3; ++round) {
      karix_params r = p;
      std::fill(sc.frame.begin(), sc.frame.end(), 0xDEADBEEFu);
      row_bands_open(4);
      std::thread helpers[3];
      for (auto& t : helpers) t = std::thread(row_bands_help);
      EXPECT_TRUE(row_bands_shared());
      karix_draw(&r, sc.frame.data(), true);
      row_bands_help();
      for (auto& t : helpers) t.join();
      ASSERT_EQ(sc.frame, ref) << "seed " << c.seed << " round " << round;
    }
  }
}

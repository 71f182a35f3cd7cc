// ANAGLYPH and RGB SPLIT: exact pixels on small frames, the channel offsets with their
// rotation, generator pairs and out-of-range values; fast forms against their references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/channel_split.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
using pefx::run;
using pefx::screen_guard;
using pefx::stage_buffers;

uint32_t byte_of(uint32_t p, int c) { return (p >> (8 * c)) & 255; }

TEST(PeAnaglyph, DepthZeroIsAllBlack) {
  screen_guard g(9, 4);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  b.anaglyph = 1;
  const auto out = run(pe_anaglyph_process, &b, pefx::random_frame(36, 1));
  EXPECT_EQ(out, std::vector<uint32_t>(36, 0u));
}

TEST(PeAnaglyph, WhiteAtDepth255) {
  screen_guard g(300, 2);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  pe_parse_line("anaglyph,255", &b, 0);
  const auto out = run(pe_anaglyph_process, &b, std::vector<uint32_t>(600, 0xFFFFFFFFu));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(out[y * 300], 0x000000FFu);
    for (int x = 1; x < 299; ++x) ASSERT_EQ(out[y * 300 + x], 0x00FF00FFu) << x;
    EXPECT_EQ(out[y * 300 + 299], 0u);
  }
}

// Two bright pixels whose runs overlap: the later pixel's bytes win where both write.
TEST(PeAnaglyph, LaterPixelsOverwriteEarlierOnes) {
  screen_guard g(8, 1);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  b.anaglyph = 1;
  b.anaglyph_level = 255;
  std::vector<uint32_t> in(8, 0);
  in[3] = 0x775A5A5Au;  // brightness 90: blue 0..3, red 4..6
  in[5] = 0x001E1E1Eu;  // brightness 30: blue 0..5, red 6
  const auto out = run(pe_anaglyph_process, &b, in);
  const std::vector<uint32_t> want = {0x1Eu, 0x1Eu, 0x1Eu, 0x1Eu, 0x5A001Eu, 0x5A001Eu, 0x1E0000u, 0u};
  EXPECT_EQ(out, want);
  EXPECT_EQ(bufs.work2[3], 90u);  // the brightness frame
}

TEST(PeAnaglyph, FastEqualsReference) {
  for (const auto& [w, h] : {std::pair{1366, 12}, std::pair{1280, 8}, std::pair{7, 3}, std::pair{1, 2}, std::pair{2, 2}})
    for (const int32_t depth : {0, 1, 2, 37, 200, 255, 320}) {
      screen_guard g(w, h);
      const size_t n = static_cast<size_t>(w) * h;
      auto in = pefx::random_frame(n, static_cast<uint32_t>(n + depth));
      if (depth == 37)  // runs of dark and bright pixels
        for (size_t i = 0; i < n; ++i) in[i] = (i / 5) % 3 ? in[i] & 0x0F0F0F0Fu : in[i];
      if (depth == 200)  // slow ramps up and down: long runs of nested reaches
        for (size_t i = 0; i < n; ++i) in[i] = 0x010101u * static_cast<uint32_t>(255 - (i * 3 % 511 > 255 ? i * 3 % 511 - 255 : 255 - i * 3 % 511));
      std::vector<uint32_t> a(n, 7), b(n, 9);
      std::vector<int32_t> la(n), lb(n);
      pe_anaglyph_paint(a.data(), in.data(), la.data(), depth);
      pe_anaglyph_paint_ref(b.data(), in.data(), lb.data(), depth);
      ASSERT_EQ(a, b) << w << "x" << h << " depth " << depth;
      ASSERT_EQ(la, lb);
    }
}

// Lone bright pixels among black ones: each red reach ends far from its writer with no other
// writer between (the reaches of depths just below a power of two, and the deepest).
TEST(PeAnaglyph, FastEqualsReferenceOnLoneBrightPixels) {
  struct lone {
    int32_t depth, period;
  };
  for (const lone c : {lone{7, 9}, lone{7, 6}, lone{15, 17}, lone{320, 300}, lone{320, 333}, lone{300, 257}})
    for (const auto& [w, h] : {std::pair{1280, 3}, std::pair{1366, 2}, std::pair{11, 3}}) {
      screen_guard g(w, h);
      const size_t n = static_cast<size_t>(w) * h;
      std::vector<uint32_t> in(n, 0xFF000000u);
      for (size_t i = 0; i < n; i += static_cast<size_t>(c.period)) in[i] = 0xFFFFFFu;
      std::vector<uint32_t> a(n, 7), b(n, 9);
      std::vector<int32_t> la(n), lb(n);
      pe_anaglyph_paint(a.data(), in.data(), la.data(), c.depth);
      pe_anaglyph_paint_ref(b.data(), in.data(), lb.data(), c.depth);
      ASSERT_EQ(a, b) << w << "x" << h << " depth " << c.depth << " period " << c.period;
      ASSERT_EQ(la, lb);
    }
}

struct split {
  const char* type;
  int32_t level;
  int32_t rx, ry, gx, gy, bx, by;
};

std::vector<uint32_t> rgb_split(const split& s, const std::vector<uint32_t>& in, uint8_t r_gen = 0, int32_t out1 = 0) {
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  pe_parse_line("rgb_split,on", &b, 0);
  pe_parse_line((std::string("rgb_split_level_type,") + s.type).c_str(), &b, 0);
  b.rgb_split_level = s.level;
  b.rgb_split_rx = s.rx;
  b.rgb_split_ry = s.ry;
  b.rgb_split_gx = s.gx;
  b.rgb_split_gy = s.gy;
  b.rgb_split_bx = s.bx;
  b.rgb_split_by = s.by;
  b.rgb_split_r_gen = r_gen;
  b.pe_gen_set[0].out1 = out1;
  return run(pe_rgb_split_process, &b, in);
}

TEST(PeRgbSplit, LevelZeroIntLeavesTheChannels) {
  screen_guard g(7, 5);
  const auto in = pefx::random_frame(35, 5);
  EXPECT_EQ(rgb_split({"int", 0, 5, 3, 2, -1, -4, 9}, in), in);
}

TEST(PeRgbSplit, RotAtZeroEqualsIntAtFullLevel) {
  screen_guard g(7, 5);
  const auto in = pefx::random_frame(35, 6);
  const auto a = rgb_split({"rot", 0, 5, 3, 2, -1, -4, 9}, in);
  EXPECT_EQ(a, rgb_split({"int", 127, 5, 3, 2, -1, -4, 9}, in));
  EXPECT_NE(a, in);
  // At level 127 the last segment stops at t = 125: red takes P2 + (P0 - P2) x 125 / 127,
  // green P0 + (P1 - P0) x 125 / 127, blue P1 + (P2 - P1) x 125 / 127.
  EXPECT_EQ(rgb_split({"rot", 127, 127, 0, 0, 0, 0, 0}, in), rgb_split({"int", 127, 125, 0, 2, 0, 0, 0}, in));
  EXPECT_EQ(rgb_split({"int+rot", 127, 127, 0, 0, 0, 0, 0}, in), rgb_split({"int", 127, 125, 0, 2, 0, 0, 0}, in));
}

TEST(PeRgbSplit, SingleChannelOffsetsWrap) {
  screen_guard g(7, 5);
  const auto in = pefx::random_frame(35, 7);
  const auto red = rgb_split({"int", 127, -1, 0, 0, 0, 0, 0}, in);
  const auto blue = rgb_split({"int", 127, 0, 0, 0, 0, 0, 1}, in);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint32_t p = in[y * 7 + x];
      // Red one column towards column 0, column 0 carried to the last column.
      ASSERT_EQ(byte_of(red[y * 7 + x], 2), byte_of(in[y * 7 + (x + 1) % 7], 2));
      ASSERT_EQ(red[y * 7 + x] & 0xFF00FFFFu, p & 0xFF00FFFFu);
      // Blue of row y from row y + 1, the last row from row 0.
      ASSERT_EQ(byte_of(blue[y * 7 + x], 0), byte_of(in[((y + 1) % 5) * 7 + x], 0));
      ASSERT_EQ(blue[y * 7 + x] & 0xFFFFFF00u, p & 0xFFFFFF00u);
    }
}

TEST(PeRgbSplit, GeneratorPairPastTheEdgeContinuesFromTheOtherEnd) {
  screen_guard g(200, 3);
  const auto in = pefx::random_frame(600, 8);
  // 90 + 7 = 97 wraps to -96.
  EXPECT_EQ(rgb_split({"int", 127, 90, 0, 0, 0, 0, 0}, in, 12, 7), rgb_split({"int", 127, -96, 0, 0, 0, 0, 0}, in));
  EXPECT_EQ(rgb_split({"int", 127, 90, 0, 0, 0, 0, 0}, in, 12, 6), rgb_split({"int", 127, 96, 0, 0, 0, 0, 0}, in));
}

// A pair code on the level names no single generator: the stored level is used.
TEST(PeRgbSplit, PairCodeOnTheLevelAddsNothing) {
  screen_guard g(50, 3);
  const auto in = pefx::random_frame(150, 13);
  const auto want = rgb_split({"int", 60, 40, 0, 0, 0, 0, 0}, in);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  pe_parse_line("rgb_split,on", &b, 0);
  b.rgb_split_level = 60;
  b.rgb_split_rx = 40;
  b.pe_gen_set[0].out1 = 50;
  b.rgb_split_level_gen = 12;
  EXPECT_EQ(run(pe_rgb_split_process, &b, in), want);
  b.rgb_split_level_gen = 1;  // generator 1 does move it
  EXPECT_NE(run(pe_rgb_split_process, &b, in), want);
}

TEST(PeRgbSplit, LineOffsetsFarOutsideTheFrameWrapByTrueModulo) {
  screen_guard g(7, 5);
  const auto in = pefx::random_frame(35, 9);
  // 9999 = 7 x 1428 + 3; -9999 rows = -5 x 2000 + 1.
  EXPECT_EQ(rgb_split({"int", 127, 9999, -9999, -9999, 9999, 9999, 9999}, in),
            rgb_split({"int", 127, 3, 1, 4, 4, 3, 4}, in));
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  for (const char* line : {"rgb_split,on", "rgb_split_rx,-20000", "rgb_split_by,20000"}) pe_parse_line(line, &b, 0);
  EXPECT_EQ(b.rgb_split_rx, -9999);
  EXPECT_EQ(run(pe_rgb_split_process, &b, in), rgb_split({"int", 127, -9999, 0, 0, 0, 0, 9999}, in));
}

TEST(PeRgbSplit, WrapKeysChangeNothing) {
  screen_guard g(7, 5);
  const auto in = pefx::random_frame(35, 10);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  pe_parse_line("rgb_split,on", &b, 0);
  b.rgb_split_gx = 3;
  const auto a = run(pe_rgb_split_process, &b, in);
  for (const char* line : {"rgb_split_r_wrap,1", "rgb_split_g_wrap,1", "rgb_split_b_wrap,1"}) pe_parse_line(line, &b, 0);
  EXPECT_EQ(run(pe_rgb_split_process, &b, in), a);
}

TEST(PeRgbSplit, FastEqualsReference) {
  std::mt19937 rng(11);
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{1280, 720}, std::pair{7, 5}, std::pair{1, 1}, std::pair{3, 2}}) {
    screen_guard g(w, h);
    const size_t n = static_cast<size_t>(w) * h;
    const auto in = pefx::random_frame(n, static_cast<uint32_t>(n));
    for (int k = 0; k < 6; ++k) {
      int32_t dx[3], dy[3];
      for (int c = 0; c < 3; ++c) {
        dx[c] = static_cast<int32_t>(rng() % 40000) - 20000;
        dy[c] = static_cast<int32_t>(rng() % 40000) - 20000;
      }
      if (k == 0) dx[0] = dx[1] = dx[2] = dy[0] = dy[1] = dy[2] = 0;
      std::vector<uint32_t> a(n, 1), b(n, 2);
      pe_rgb_split_shift(a.data(), in.data(), dx, dy);
      pe_rgb_split_shift_ref(b.data(), in.data(), dx, dy);
      ASSERT_EQ(a, b) << w << "x" << h << " case " << k;
    }
  }
}
}  // namespace

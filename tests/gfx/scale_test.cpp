/*
 * Tests the bilinear scalers by hand-worked values, by bounds on flat pictures and by bit-for-bit
 * comparison with the _ref forms. All of it rests on the weight cells checked first: a position
 * has a phase of 0 to 15 on each axis, and the pair picks four weights, rounded down, for the
 * neighbouring pixels. Output buffers are filled before a call, so kept fourth bytes and untouched
 * padding are checked too. The last test forces one vector unit after another, and the fixture
 * undoes that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/coltab.h"
#include "hwy/targets.h"
#include "gfx/scale.h"
#include "gfx/scale_kernels.h"

namespace {
// An ASSERT that fails leaves the test at once, so the forced vector unit is released in TearDown;
// otherwise later tests would run under it.
struct ScaleTest : ::testing::Test {
  void SetUp() override { gfx_fill_bilinear_table(gfx_bilinear_weights); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

// For factors from 0 to 16 nothing is negative, so integer division rounds down, and 16 x 16 gives
// the top value, 255.
int floor_w(int a, int b) { return 255 * a * b / 256; }
}  // namespace

TEST_F(ScaleTest, WeightTablesFollowTheFormulas) {
  img_build_bilinear_weights();
  for (int fy = 0; fy < 16; ++fy)
    for (int fx = 0; fx < 16; ++fx) {
      const uint8_t* c = gfx_bilinear_weights[fy * 16 + fx];
      ASSERT_EQ(c[0], floor_w(16 - fx, 16 - fy));
      ASSERT_EQ(c[1], floor_w(fx, 16 - fy));
      ASSERT_EQ(c[2], floor_w(16 - fx, fy));
      ASSERT_EQ(c[3], floor_w(fx, fy));
      ASSERT_EQ(std::memcmp(c, img_bilinear_weights[fy * 16 + fx], 4), 0);
    }
  // The exact products add up to 255, but four roundings can lose up to 3: cell (15, 15) has 0.99,
  // 14.9, 14.9 and 224.1, which become 0, 14, 14 and 224, or 252 in all.
  struct { int fy, fx; uint8_t w[4]; } cells[] = {
      {0, 0, {255, 0, 0, 0}}, {0, 1, {239, 15, 0, 0}},
      {8, 8, {63, 63, 63, 63}}, {15, 15, {0, 14, 14, 224}}};
  for (auto& c : cells)
    EXPECT_EQ(std::memcmp(gfx_bilinear_weights[c.fy * 16 + c.fx], c.w, 4), 0) << c.fy << c.fx;
}

TEST_F(ScaleTest, ExactValuesOnASmallPlane) {
  // 3 x 3 source to 2 x 2: steps 32768, so column and row 1 sit at phase 8 of pixel 0.
  const uint8_t src[9] = {0, 100, 200, 50, 150, 250, 9, 9, 9};
  uint8_t dst[4] = {};
  // Only the four pixels 0, 100, 50 and 150 should count. The last column and row hold other
  // values, so a sample taken there would change a result: dst[3] is 300 x 63 >> 8 = 73.
  gfx_scale_bilinear8(dst, 2, 2, src, 3, 3, 0, 0);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], (100 * 127) >> 8);               // cell (0, 8): 127, 127, 0, 0
  EXPECT_EQ(dst[2], (50 * 127) >> 8);                // cell (8, 0): 127, 0, 127, 0
  EXPECT_EQ(dst[3], ((0 + 100 + 50 + 150) * 63) >> 8);  // cell (8, 8)
  uint8_t ref[4] = {};
  gfx_scale_bilinear8_ref(ref, 2, 2, src, 3, 3, 0, 0);
  EXPECT_EQ(std::memcmp(dst, ref, 4), 0);
}

TEST_F(ScaleTest, SameSizeIsNotACopyAndKeepsAlpha) {
  std::vector<uint32_t> src(640 * 4, 0x00FFFFFFu), dst(640 * 4, 0xAB000000u);
  gfx_scale_bilinear(dst.data(), 640, 4, src.data(), 640, 4, 0, 0);
  EXPECT_EQ(dst[0], 0xABFEFEFEu);  // phase (0, 0): 255 x 255 >> 8
  // The step is a little under one pixel, so the phase drifts across the row. Weight sums of 252
  // to 255 turn white into 255 x 252 >> 8 = 251 up to 254.
  for (uint32_t v : dst) {
    ASSERT_EQ(v >> 24, 0xABu);
    for (int s = 0; s < 24; s += 8) {
      ASSERT_GE((v >> s) & 255, 251u);
      ASSERT_LE((v >> s) & 255, 254u);
    }
  }
  // Column 639 is never read: a marker there changes nothing.
  std::vector<uint32_t> dst2(dst.size(), 0xAB000000u);
  for (int y = 0; y < 4; ++y) src[y * 640 + 639] = 0;
  gfx_scale_bilinear(dst2.data(), 640, 4, src.data(), 640, 4, 0, 0);
  EXPECT_EQ(dst, dst2);
}

TEST_F(ScaleTest, StridesAndEmptySizes) {
  std::vector<uint32_t> src(640 * 8, 0x00646464u), dst(640 * 4, 0x11223344u);
  gfx_scale_bilinear(dst.data(), 0, 4, src.data(), 640, 8, 0, 640);
  gfx_scale_bilinear(dst.data(), 320, 0, src.data(), 640, 8, 0, 640);
  for (uint32_t v : dst) ASSERT_EQ(v, 0x11223344u);
  // Both strides are 640 while the pictures are 320 wide, so the right half of each output row is
  // padding that must keep its start value.
  gfx_scale_bilinear(dst.data(), 320, 4, src.data(), 320, 8, 640, 640);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t v = dst[y * 640 + x];
      if (x < 320) ASSERT_EQ(v >> 24, 0x11u);
      else ASSERT_EQ(v, 0x11223344u) << x;
    }
  EXPECT_EQ(dst[0], 0x11636363u);  // 100 x 255 >> 8 = 99
}

TEST_F(ScaleTest, NarrowSourcesRepeatTheirEdge) {
  // Widths and heights below 2 step by 0 and never read past the block (ASan would see it).
  struct { int sw, sh, dw, dh; } cases[] = {{1, 1, 5, 3}, {1, 6, 4, 4}, {7, 1, 3, 9}, {2, 2, 9, 9}};
  for (auto c : cases) {
    std::vector<uint32_t> src(static_cast<size_t>(c.sw) * c.sh, 0x00C8C8C8u);
    std::vector<uint8_t> src8(static_cast<size_t>(c.sw) * c.sh, 200);
    std::vector<uint32_t> dst(static_cast<size_t>(c.dw) * c.dh);
    std::vector<uint8_t> dst8(dst.size());
    gfx_scale_bilinear(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh, 0, 0);
    gfx_scale_bilinear8(dst8.data(), c.dw, c.dh, src8.data(), c.sw, c.sh, 0, 0);
    // A uniform source gives (200 x weight sum) >> 8 whatever the phase: 196..199.
    for (size_t i = 0; i < dst.size(); ++i) {
      // 200 x 252 >> 8 = 196 and 200 x 255 >> 8 = 199 are the two ends of the range.
      ASSERT_GE(dst8[i], 196);
      ASSERT_LE(dst8[i], 199);
      // The output started at 0 and its fourth byte is kept, so the pixel is the 8-bit result
      // repeated in three bytes. This also ties the two scalers to the same phases.
      ASSERT_EQ(dst[i], dst8[i] * 0x010101u);
    }
    if (c.sw <= 2 && c.sh <= 2) {
      EXPECT_EQ(dst8[0], 199);
    }
  }
}

TEST_F(ScaleTest, FastMatchesReferenceBitForBit) {
  struct { int sw, sh, dw, dh, sstride, dstride; } cases[] = {
      {1366, 768, 1280, 720, 0, 0}, {640, 360, 1280, 720, 0, 0}, {1280, 720, 1280, 720, 0, 0},
      {1280, 720, 1366, 768, 0, 0}, {37, 23, 101, 67, 0, 0},     {101, 67, 37, 23, 0, 0},
      {3, 3, 17, 5, 0, 0},          {1, 1, 7, 3, 0, 0},          {2, 9, 5, 5, 0, 0},
      {480, 360, 640, 480, 640, 0}, {33, 17, 31, 15, 40, 45},    {1366, 3, 1, 1, 0, 0}};
  std::mt19937 rng(42);
  for (auto c : cases) {
    const int S = c.sstride ? c.sstride : c.sw, D = c.dstride ? c.dstride : c.dw;
    std::vector<uint32_t> src(static_cast<size_t>(S) * c.sh);
    std::vector<uint8_t> src8(src.size());
    for (auto& v : src) v = rng();
    for (auto& v : src8) v = static_cast<uint8_t>(rng());
    std::vector<uint32_t> a(static_cast<size_t>(D) * c.dh), b;
    for (auto& v : a) v = rng();
    // The reference starts from a copy of the same noise, so the whole buffers can be compared,
    // with the padding between dw and D and the kept fourth bytes.
    b = a;
    std::vector<uint8_t> a8(a.size()), b8;
    for (auto& v : a8) v = static_cast<uint8_t>(rng());
    b8 = a8;
    gfx_scale_bilinear(a.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride);
    gfx_scale_bilinear_ref(b.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride);
    gfx_scale_bilinear8(a8.data(), c.dw, c.dh, src8.data(), c.sw, c.sh, c.sstride, c.dstride);
    gfx_scale_bilinear8_ref(b8.data(), c.dw, c.dh, src8.data(), c.sw, c.sh, c.sstride,
                            c.dstride);
    ASSERT_TRUE(a == b) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    ASSERT_TRUE(a8 == b8) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    // The weighted-alpha scaler in uneven bands of rows (as threads take them), ranges past
    // the picture clipped, writes the reference's picture; an empty band writes nothing.
    gfx_scale_bilinear_rgba_ref(b.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride);
    // For 720 rows the cuts are 240 and 540. The bands are drawn last, first, then middle, so the
    // result may not depend on their order. For a single row they are 0 and 1, and the middle band
    // does all the work.
    const int cut1 = c.dh / 3, cut2 = c.dh - c.dh / 4;
    gfx_scale_bilinear_rgba_rows(a.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride,
                                 cut2, c.dh + 5);
    gfx_scale_bilinear_rgba_rows(a.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride,
                                 -3, cut1);
    // cut2 always lies above cut1, so the next call gets a reversed range. The copy is taken
    // before the middle band is drawn, while stray writes there would still show.
    const auto before = a;
    gfx_scale_bilinear_rgba_rows(a.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride,
                                 cut2, cut1);
    ASSERT_TRUE(a == before) << "empty band " << c.sw << "x" << c.sh;
    gfx_scale_bilinear_rgba_rows(a.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sstride, c.dstride,
                                 cut1, cut2);
    ASSERT_TRUE(a == b) << "rgba rows " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

// Enlarging steps and the step of one pixel (the vector form) against the references at every
// width from 1 to 1366, so every tail and every group of the lane width meets the per-pixel
// columns; strides vary with the width. All four scalers (keeping, weighting and setting the
// fourth byte), on every vector unit the kernels are built for that this machine has.
TEST_F(ScaleTest, EnlargingMatchesReferenceAtEveryWidth) {
  img_build_bilinear_weights();
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    if (target == HWY_SCALAR) continue;  // runs the plain form itself
    // This makes the calls below run the kernels of this one target, not the best one the machine
    // has.
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    // Seeding again inside the loop gives every target the same pictures.
    std::mt19937 rng(7);
    // A source of dw / 2 + 1 pixels steps by less than half a pixel. One of dw + 2 gives the gfx
    // scalers a step of (sw - 2) / dw, exactly one pixel, just as 3 to 2 gave one half above.
    for (int32_t dw = 1; dw <= 1366; ++dw)
      for (int32_t sw : {dw / 2 + 1, dw + 2}) {
        const int32_t sh = 2 + dw % 3, dh = 2 + dw % 2;
        // For dw = 5 the rows lie 5 and 9 pixels apart in the two sources and 6 in the output, so
        // a kernel that writes past its row's end hits padding that is compared.
        const int32_t S = sw + dw % 3, D = dw + dw % 2;
        std::vector<uint32_t> src(static_cast<size_t>(S) * sh);
        std::vector<uint8_t> src8(src.size());
        for (auto& v : src) v = rng();
        for (auto& v : src8) v = static_cast<uint8_t>(rng());
        std::vector<uint32_t> a(static_cast<size_t>(D) * dh);
        for (auto& v : a) v = rng();
        std::vector<uint8_t> a8(a.size());
        for (auto& v : a8) v = static_cast<uint8_t>(rng());
        auto b = a;
        auto b8 = a8;
        const std::string at = std::to_string(sw) + " -> " + std::to_string(dw);
        gfx_scale_bilinear(a.data(), dw, dh, src.data(), sw, sh, S, D);
        gfx_scale_bilinear_ref(b.data(), dw, dh, src.data(), sw, sh, S, D);
        ASSERT_TRUE(a == b) << at;
        // The scalers write over each other's output. That is sound because a and b were just
        // shown to be equal, so each one starts from the same bytes.
        gfx_scale_bilinear_rgba(a.data(), dw, dh, src.data(), sw, sh, S, D);
        gfx_scale_bilinear_rgba_ref(b.data(), dw, dh, src.data(), sw, sh, S, D);
        ASSERT_TRUE(a == b) << "rgba " << at;
        // This scaler takes no destination stride and packs its rows dw apart, which fits because
        // D is never less than dw.
        img_scale_bilinear_opaque(a.data(), dw, dh, src.data(), sw, sh, S);
        img_scale_bilinear_opaque_ref(b.data(), dw, dh, src.data(), sw, sh, S);
        ASSERT_TRUE(a == b) << "opaque " << at;
        gfx_scale_bilinear8(a8.data(), dw, dh, src8.data(), sw, sh, S, D);
        gfx_scale_bilinear8_ref(b8.data(), dw, dh, src8.data(), sw, sh, S, D);
        ASSERT_TRUE(a8 == b8) << "8-bit " << at;
      }
  }
  hwy::SetSupportedTargetsForTest(0);
}

/*
 * Checks picture scalers in two ways: small pictures whose output bytes can be worked out by hand,
 * and fast scalers against their _ref twins on seeded noise. The fixture fills both bilinear
 * weight tables before a test body runs. Sources are shaped so that a wrong sample shows as a
 * wrong byte: column ramps, painted edges, flat colours and blocks of exact size. Many outputs
 * start from a marker value, because the scalers differ in whether they keep, average or set the
 * fourth byte, and empty sizes must leave the output alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/resample.h"
#include "gfx/scale.h"

namespace {
struct Resample : ::testing::Test {
  void SetUp() override {
    img_build_bilinear_weights();
    gfx_fill_bilinear_table(gfx_bilinear_weights);
  }
};

// Source pixel of column x: the column number spread over the bytes, so each output byte tells
// which columns were averaged.
std::vector<uint32_t> column_ramp(int w, int h) {
  // Column 300 gives 44 | 1 << 8, which is 300 again, but the two bytes are averaged apart, so
  // checks on the low byte alone are simplest while columns stay under 256.
  std::vector<uint32_t> v(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = uint32_t(x & 255) | uint32_t(x >> 8) << 8;
  return v;
}

std::vector<uint32_t> random32(size_t n, uint32_t seed) {
  // A fixed seed gives the same picture on each run, so a mismatch can be repeated.
  std::mt19937 rng(seed);
  std::vector<uint32_t> v(n);
  for (auto& p : v) p = rng();
  return v;
}

std::vector<uint8_t> random8(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& p : v) p = static_cast<uint8_t>(rng());
  return v;
}
}  // namespace

// A single-row source: with all rows alike only columns count. Columns of 0..255 make the
// average of columns a and b exactly (2a + 2b) >> 2 = (a + b) / 2 in the low byte.
TEST_F(Resample, Box4ColumnPairs) {
  // pairs and at run in parallel: at[k] is an output column and pairs[k] the two source columns
  // averaged into it. The check loop runs over at, so pairs needs at least as many entries.
  struct Case {
    int sw, dw;
    bool eight;
    std::vector<std::pair<int, int>> pairs;  // output column -> (x0, x1) at given indices
    std::vector<int> at;
  };
  // The 8-bit and 32-bit forms need pairs of their own: from 1280 to 32, output column 1 reads 39
  // and 59 in the 32-bit form but 39 and 58 in the 8-bit one.
  const Case cases[] = {
      {320, 160, false, {{0, 0}, {1, 2}, {3, 4}, {317, 318}}, {0, 1, 2, 159}},
      {320, 160, true, {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {317, 317}}, {0, 1, 2, 3, 159}},
      {1280, 32, false, {{0, 19}, {39, 59}, {79, 99}}, {0, 1, 2}},
      {1280, 32, true, {{0, 19}, {39, 58}, {79, 98}}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    // Each pixel holds its column (mod 256) in every byte.
    std::vector<uint32_t> s32(size_t(c.sw) * 2);
    std::vector<uint8_t> s8(size_t(c.sw) * 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.sw; ++x) {
        // The product repeats one byte in the three colour bytes without a carry: column 317 wraps
        // to 61 and gives 0x3D3D3D. The fourth byte stays 0, so the 0xAA expected later can come
        // only from the output's own start value.
        s32[size_t(y) * c.sw + x] = uint32_t(x % 256) * 0x010101u;
        s8[size_t(y) * c.sw + x] = static_cast<uint8_t>(x % 256);
      }
    std::vector<uint32_t> d32(size_t(c.dw), 0xAA000000u);
    std::vector<uint8_t> d8(size_t(c.dw));
    if (c.eight)
      img_downscale_box4_8(d8.data(), c.dw, 1, s8.data(), c.sw, 2, 0);
    else
      img_downscale_box4(d32.data(), c.dw, 1, s32.data(), c.sw, 2, 0);
    for (size_t k = 0; k < c.at.size(); ++k) {
      // The wrap has to match the one used to fill the source. Columns 317 and 318 become 61 and
      // 62, and (122 + 124) >> 2 = 61; each counts twice because both source rows are alike.
      const int a = c.pairs[k].first % 256, b = c.pairs[k].second % 256;
      const uint32_t want = uint32_t((2 * a + 2 * b) >> 2);
      const int i = c.at[k];
      if (c.eight)
        EXPECT_EQ(d8[i], want) << c.sw << "->" << c.dw << " col " << i;
      else
        EXPECT_EQ(d32[i], 0xAA000000u | want * 0x010101u) << c.sw << "->" << c.dw << " col " << i;
    }
  }
}

TEST_F(Resample, Box4SkipsLastColumnAndRowAndHandlesStride) {
  // 160 x 120 -> 80 x 60: output column 79 averages 157 and 158; column 159 never read.
  auto src = column_ramp(160, 120);
  // White marks the last column, and the next line the last row. One white sample would lift the
  // second and third bytes above 0, so the bare 157 expected below rules it out.
  for (int y = 0; y < 120; ++y) src[size_t(y) * 160 + 159] = 0xFFFFFFu;
  for (int x = 0; x < 160; ++x) src[size_t(119) * 160 + x] = 0xFFFFFFu;
  std::vector<uint32_t> dst(80 * 60);
  gfx_downscale_box4(dst.data(), 80, 60, src.data(), 160, 120);
  EXPECT_EQ(dst[79], uint32_t((157 + 158) / 2));
  EXPECT_EQ(dst[59 * 80 + 79], uint32_t((157 + 158) / 2));
  // A stride reads a sub-rectangle: the right half of a 320-wide picture.
  std::vector<uint32_t> wide(320 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 320; ++x) wide[size_t(y) * 320 + x] = x < 160 ? 0u : 0x10203u;
  std::vector<uint32_t> d(8, 0x55000000u);
  // The source starts at column 160 and steps 320 pixels per row. Stepping by the width of 160
  // would put row 1 in the black left half and darken the result.
  img_downscale_box4(d.data(), 4, 2, wide.data() + 160, 160, 4, 320);
  for (uint32_t v : d) EXPECT_EQ(v, 0x55010203u);
}

TEST_F(Resample, FourthByteRules) {
  std::vector<uint32_t> src(16 * 16, 0x80402010u);
  std::vector<uint32_t> d(16, 0x11000000u);
  img_downscale_box4(d.data(), 4, 4, src.data(), 16, 16, 0);
  EXPECT_EQ(d[5], 0x11402010u);
  img_downscale_box4_rgba(d.data(), 4, 4, src.data(), 16, 16, 0);
  EXPECT_EQ(d[5], 0x80402010u);
  // The colours already in d are the ones expected next, so they are cleared first: box16 has to
  // write all four bytes itself.
  std::fill(d.begin(), d.end(), 0u);
  img_downscale_box16(d.data(), 4, 4, src.data(), 16, 16, 0);
  EXPECT_EQ(d[5], 0xFF402010u);
  img_scale_bilinear_opaque(d.data(), 4, 4, src.data(), 16, 16, 0);
  EXPECT_EQ(d[0], 0xFF3F1F0Fu);  // cell (0, 0): v x 255 >> 8
}

TEST_F(Resample, BilinearOpaqueFlatAreasAndSteps) {
  // 3 x 3 to 4 x 4: step 2 x 65536 / 4 = half a pixel: cells (0,0), (0,8), (8,0), (8,8).
  std::vector<uint32_t> flat(9, 0x00FFFFFFu), d(16);
  img_scale_bilinear_opaque(d.data(), 4, 4, flat.data(), 3, 3, 0);
  // Cell (0, 0) has the single weight 255, and 255 x 255 >> 8 = 254. Cell (8, 8) has four weights
  // of 63, and 255 x 252 >> 8 = 251, so white comes out slightly darker.
  EXPECT_EQ(d[0], 0xFFFEFEFEu);
  EXPECT_EQ(d[1 * 4 + 1], 0xFFFBFBFBu);
  std::vector<uint32_t> black(9, 0u);
  img_scale_bilinear_opaque(d.data(), 4, 4, black.data(), 3, 3, 0);
  for (uint32_t v : d) EXPECT_EQ(v, 0xFF000000u);
  // 320 -> 640: step 32665; column 1 is x0 = 0 at fraction 7 (cell (0, 7): 143, 111, 0, 0).
  auto ramp = column_ramp(320, 2);
  std::vector<uint32_t> up(640);
  img_scale_bilinear_opaque(up.data(), 640, 1, ramp.data(), 320, 2, 0);
  EXPECT_EQ(up[1] & 255, (0u * img_bilinear_weights[7][0] + 1u * img_bilinear_weights[7][1]) >> 8);
  // The byte compared above is 111 >> 8 = 0, so the weight is also checked by itself: 255 x 7 x 16
  // / 256 = 111.
  EXPECT_EQ(img_bilinear_weights[7][1], 111);
}

TEST_F(Resample, UpscaleDoublesAndFlips) {
  std::vector<uint32_t> src(320 * 240), dst(640 * 480, 0x77000000u);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) src[size_t(y) * 320 + x] = 0xAB000000u | uint32_t(y);
  src[size_t(239) * 320 + 0] = 0xCD010101u;  // bottom-up: the top-left of the picture
  src[size_t(239) * 320 + 1] = 0xCD010101u;
  src[size_t(239) * 320 + 2] = 0xCDFFFFFFu;
  src[size_t(239) * 320 + 3] = 0xCDFFFFFFu;
  // Even output rows and columns take a source pixel whole, fourth byte included. Those between
  // halve both neighbours before adding them, which drops each low bit, and leave the fourth byte
  // as it was. Output column 5 lies between source columns 2 and 3.
  gfx_upscale2x_320x240_flip(dst.data(), src.data());
  EXPECT_EQ(dst[0], 0xCD010101u);
  EXPECT_EQ(dst[1], 0x77000000u);  // 1 and 1 halve to 0; fourth byte not written
  EXPECT_EQ(dst[5], 0x77FEFEFEu);  // 255 and 255 give 254
  EXPECT_EQ(dst[2 * 640 + 638], 0xAB0000EEu);  // row 2 from source row 238
  // No source column follows 319, so the last output column repeats the one before it.
  EXPECT_EQ(dst[2 * 640 + 639], dst[2 * 640 + 638]);
  // Output row 1 lies between source rows 239 and 238: 119 + 119 = 238.
  EXPECT_EQ(dst[1 * 640 + 638], 0x77000000u | ((239 >> 1) + (238 >> 1)));
  // Source row 0 is the last one read, so the bottom output row repeats row 478, all 640 x 4 =
  // 2560 bytes.
  EXPECT_EQ(std::memcmp(&dst[479 * 640], &dst[478 * 640], 2560), 0);
  EXPECT_EQ(dst[478 * 640 + 8], 0xAB000000u);  // row 478 from source row 0
  // The reference must start from the same 0x77 marker, or the fourth bytes neither form writes
  // would differ.
  std::vector<uint32_t> ref(640 * 480, 0x77000000u);
  gfx_upscale2x_320x240_flip_ref(ref.data(), src.data());
  EXPECT_EQ(ref, dst);
}

TEST_F(Resample, Fill8AndZeroSizes) {
  uint8_t plane[8] = {};
  // 3 x 2 sets six bytes, and the last two of the eight show that the fill stops there.
  gfx_fill8_full(plane, 3, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(plane[i], i < 6 ? 255 : 0);
  gfx_fill8_full(plane, 0, 2);
  gfx_fill8_full(plane, -3, 2);
  uint32_t one = 5, d = 0x12345678u;
  for (auto [dw, dh] : {std::pair{0, 1}, {1, 0}, {-1, 4}}) {
    img_downscale_box4(&d, dw, dh, &one, 1, 1, 0);
    img_downscale_box4_rgba(&d, dw, dh, &one, 1, 1, 0);
    img_downscale_box16(&d, dw, dh, &one, 1, 1, 0);
    img_scale_bilinear_opaque(&d, dw, dh, &one, 1, 1, 0);
    gfx_scale_bilinear_rgba(&d, dw, dh, &one, 1, 1, 0, 0);
    gfx_downscale_box4_grey8(&d, dw, dh, reinterpret_cast<uint8_t*>(&one), 1, 1);
  }
  // All the calls share the one output pixel, so a single check at the end covers every scaler and
  // size.
  EXPECT_EQ(d, 0x12345678u);
}

// Pictures under 2 (or 3) pixels stay inside their blocks: ASan watches the reads, each
// source lives in a block of exactly its size.
TEST_F(Resample, TinySourcesStayInside) {
  // Every source here is enlarged to 5 x 4, so index 19, the last output pixel, is the one whose
  // samples lie nearest the end of the source block.
  for (int sw = 1; sw <= 3; ++sw)
    for (int sh = 1; sh <= 3; ++sh) {
      std::vector<uint32_t> s(size_t(sw) * sh, 0x00C8C8C8u);
      std::vector<uint8_t> s8(size_t(sw) * sh, 200);
      std::vector<uint32_t> d(5 * 4);
      std::vector<uint8_t> d8(5 * 4);
      img_downscale_box4(d.data(), 5, 4, s.data(), sw, sh, 0);
      EXPECT_EQ(d[19] & 0xFFFFFF, 0xC8C8C8u);
      img_downscale_box4_rgba(d.data(), 5, 4, s.data(), sw, sh, 0);
      img_downscale_box4_8(d8.data(), 5, 4, s8.data(), sw, sh, 0);
      EXPECT_EQ(d8[19], 200);
      img_downscale_box16(d.data(), 5, 4, s.data(), sw, sh, 0);
      EXPECT_EQ(d[19], 0xFFC8C8C8u);
      img_downscale_box16_8(d8.data(), 5, 4, s8.data(), sw, sh, 0);
      EXPECT_EQ(d8[19], 200);
      // These last three calls are made for their reads alone; their output is not compared.
      gfx_downscale_box4_grey8(d.data(), 5, 4, s8.data(), sw, sh);
      img_scale_bilinear_opaque(d.data(), 5, 4, s.data(), sw, sh, 0);
      gfx_scale_bilinear_rgba(d.data(), 5, 4, s.data(), sw, sh, 0, 0);
    }
}

TEST_F(Resample, AverageTables) {
  // mem_total covers more than this test, so only its growth counts. Growth is 0 when the tables
  // were already built.
  const int64_t before = mem_total.load();
  gfx_build_average_tables();
  const int64_t grown = mem_total.load() - before;
  // 1531904 is 1024 x (1 + 4 + 9 + ... + 256) = 1024 x 1496, one byte per entry if table i has
  // 1024 x i x i entries. The lookups below fit that: table i divides its index by 4 x i x i, so
  // table 3 turns 3600 into 100.
  EXPECT_TRUE(grown == 0 || grown == 1531904) << grown;  // counted once, whoever built first
  for (int i = 1; i <= 16; ++i) ASSERT_NE(gfx_average_tables[i], nullptr);
  const uint8_t* t1 = gfx_average_tables[1];
  EXPECT_EQ(t1[0], 0);
  EXPECT_EQ(t1[3], 0);
  EXPECT_EQ(t1[4], 1);
  EXPECT_EQ(t1[1020], 255);
  EXPECT_EQ(t1[1023], 255);
  EXPECT_EQ(gfx_average_tables[16][1024 * 256 - 1], 255);
  EXPECT_EQ(gfx_average_tables[3][36 * 100], 100);
  gfx_build_average_tables();
  EXPECT_EQ(mem_total.load() - before, grown);
}

// Every fast resampler against its plain version on random pictures, odd sizes included.
TEST_F(Resample, FastMatchesReference) {
  struct Size { int sw, sh, dw, dh, stride; };
  const Size sizes[] = {{1366, 768, 1280, 720, 0}, {1280, 720, 1366, 768, 0}, {641, 479, 97, 61, 0},
                        {333, 211, 333, 211, 0},   {100, 50, 37, 23, 131},  {7, 5, 13, 11, 9},
                        {1280, 720, 32, 24, 0}};
  uint32_t seed = 1;
  for (const Size& z : sizes) {
    // A stride of 0 means rows lie sw pixels apart, so the source block is sized by the real row
    // step.
    const int S = z.stride ? z.stride : z.sw;
    const auto src = random32(size_t(S) * z.sh, seed++);
    const auto src8 = random8(size_t(S) * z.sh, seed++);
    const auto init = random32(size_t(z.dw) * z.dh, seed++);
    auto run32 = [&](auto fast, auto ref, const char* what) {
      // Both runs start from the same noise, so bytes a scaler leaves alone compare equal, and a
      // byte written by only one of them almost surely shows.
      auto a = init, b = init;
      fast(a.data(), z.dw, z.dh, src.data(), z.sw, z.sh, z.stride);
      ref(b.data(), z.dw, z.dh, src.data(), z.sw, z.sh, z.stride);
      EXPECT_EQ(a, b) << what << " " << z.sw << "x" << z.sh << "->" << z.dw << "x" << z.dh;
    };
    run32(img_downscale_box4, img_downscale_box4_ref, "box4");
    run32(img_downscale_box4_rgba, img_downscale_box4_rgba_ref, "box4_rgba");
    run32(img_downscale_box16, img_downscale_box16_ref, "box16");
    run32(img_scale_bilinear_opaque, img_scale_bilinear_opaque_ref, "bilinear_opaque");
    {
      // This scaler takes a destination stride as well, so it does not fit the seven arguments of
      // run32.
      auto a = init, b = init;
      gfx_scale_bilinear_rgba(a.data(), z.dw, z.dh, src.data(), z.sw, z.sh, z.stride, 0);
      gfx_scale_bilinear_rgba_ref(b.data(), z.dw, z.dh, src.data(), z.sw, z.sh, z.stride, 0);
      EXPECT_EQ(a, b) << "bilinear_rgba";
    }
    // The grey scaler has no stride argument and can only take sources with packed rows.
    if (!z.stride) {
      auto a = init, b = init;
      gfx_downscale_box4_grey8(a.data(), z.dw, z.dh, src8.data(), z.sw, z.sh);
      gfx_downscale_box4_grey8_ref(b.data(), z.dw, z.dh, src8.data(), z.sw, z.sh);
      EXPECT_EQ(a, b) << "box4_grey8";
    }
    std::vector<uint8_t> a8(size_t(z.dw) * z.dh, 7), b8(a8);
    img_downscale_box4_8(a8.data(), z.dw, z.dh, src8.data(), z.sw, z.sh, z.stride);
    img_downscale_box4_8_ref(b8.data(), z.dw, z.dh, src8.data(), z.sw, z.sh, z.stride);
    EXPECT_EQ(a8, b8) << "box4_8";
    img_downscale_box16_8(a8.data(), z.dw, z.dh, src8.data(), z.sw, z.sh, z.stride);
    img_downscale_box16_8_ref(b8.data(), z.dw, z.dh, src8.data(), z.sw, z.sh, z.stride);
    EXPECT_EQ(a8, b8) << "box16_8";
  }
  const auto src = random32(320 * 240, 99);
  auto a = random32(640 * 480, 98), b = a;
  gfx_upscale2x_320x240_flip(a.data(), src.data());
  gfx_upscale2x_320x240_flip_ref(b.data(), src.data());
  EXPECT_EQ(a, b);
}

// The rgba scaler weights the fourth byte exactly like the others.
TEST_F(Resample, BilinearRgbaWeightsAlpha) {
  std::vector<uint32_t> src(640 * 4, 0xFFFFFFFFu), dst(640 * 4, 0u);
  gfx_scale_bilinear_rgba(dst.data(), 640, 4, src.data(), 640, 4, 0, 0);
  EXPECT_EQ(dst[0], 0xFEFEFEFEu);
  // The source bytes are all 255, but the weight sum changes with the phase, so the fourth byte is
  // held against the third one of the same pixel, not against a constant.
  for (uint32_t v : dst) ASSERT_EQ(v >> 24, (v >> 16) & 255);
}

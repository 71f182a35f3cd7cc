// MOSAIC and MOSAIC 8/16: runs and blocks by exact pixels, the bilinear kinds on flat colours
// and at clipped edges, fast kernels against the scalar ones.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "posteffects/chain/pe_chain.h"
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/kernels/mosaic.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
// A frame whose neighbouring pixels differ, so a pixel copied from the wrong place is noticed. The
// product wraps at 32 bits and is then reduced below 0xFFFFFF, so adding it never carries into the
// top byte, which cycles through 0 to 6. Pixel 1 is 0x01377A4F.
std::vector<uint32_t> numbered(size_t n) {
  std::vector<uint32_t> f(n);
  for (size_t i = 0; i < n; ++i) f[i] = 0x01000000u * static_cast<uint32_t>(i % 7) + static_cast<uint32_t>(i) * 2654435761u % 0xFFFFFFu;
  return f;
}

// Sets a 64 x 48 screen and starts the effects, which fills the weight table that the bilinear
// tests read. Tests that need another size put their own screen_guard on top of this one, and it
// ends before TearDown runs.
class PeMosaic : public ::testing::Test {
 protected:
  void SetUp() override {
    guard_ = new pefx::screen_guard(64, 48);
    pe_startup();  // the bilinear weights
  }
  void TearDown() override {
    pe_release();
    delete guard_;
  }
  pefx::screen_guard* guard_ = nullptr;
};

// Kind 0 makes square blocks, 1 horizontal runs, 2 vertical runs, and 3 must leave the frame as it
// is.
struct run_case {
  int32_t kind, size, w, h;
};

TEST_F(PeMosaic, RunsAndBlocksTakeTheirFirstPixel) {
  // Most frame sides are no multiple of the size, so runs are cut off at the right or lower edge.
  // Size 1 must change nothing, and the size given as 300 is larger than its 9 x 6 frame even
  // after the cap, so every pixel becomes pixel 0.
  const run_case cases[] = {{1, 4, 10, 3}, {0, 4, 10, 7}, {2, 3, 5, 8}, {0, 300, 9, 6}, {1, 1, 6, 2}, {3, 4, 6, 4}};
  for (const auto& c : cases) {
    pefx::screen_guard g(c.w, c.h);
    pe_settings b = pefx::defaults();
    b.mosaic = 1;
    b.mosaic_type = static_cast<uint8_t>(c.kind);
    b.mosaic_size = c.size > 255 ? 255 : c.size;
    const auto in = numbered(static_cast<size_t>(c.w) * c.h);
    ASSERT_TRUE(pe_mosaic_active(&b));
    const auto out = pefx::run(pe_mosaic_process, &b, in);
    // Read back from the settings, so that the expected values use the capped size and not the one
    // in the table.
    const int32_t s = b.mosaic_size;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        int32_t sx = x, sy = y;
        // Subtracting the remainder gives the start of the block: with s = 4, x = 9 goes back to
        // 8.
        if (c.kind == 0) sx = x - x % s, sy = y - y % s;
        if (c.kind == 1) sx = x - x % s;
        if (c.kind == 2) sy = y - y % s;
        ASSERT_EQ(out[y * c.w + x], in[sy * c.w + sx]) << c.kind << " " << c.size << " at " << x << "," << y;
      }
  }
}

TEST_F(PeMosaic, HorRunsOfFourFourTwoOnTenPixels) {
  pefx::screen_guard g(10, 2);
  pe_settings b = pefx::defaults();
  b.mosaic_type = 1;
  b.mosaic_size = 4;
  const std::vector<uint32_t> in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // The last run of the first row has just 2 pixels, and the next row starts a new run at 11
  // instead of finishing the old one.
  const std::vector<uint32_t> want = {1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 11, 11, 11, 11, 15, 15, 15, 15, 19, 19};
  EXPECT_EQ(pefx::run(pe_mosaic_process, &b, in), want);
}

TEST_F(PeMosaic, SizeZeroIsInactiveAndTheGeneratorWakesIt) {
  pe_settings b = pefx::defaults();
  // The defaults have the effect switched on but its size at 0, which is why nothing here sets
  // mosaic to 1. The switch still wins over a generator, as the last check shows.
  EXPECT_FALSE(pe_mosaic_active(&b));
  b.mosaic_size_gen = 2;
  EXPECT_TRUE(pe_mosaic_active(&b));
  b.mosaic = 0;
  EXPECT_FALSE(pe_mosaic_active(&b));
}

TEST_F(PeMosaic, Kind8At1366LeavesTheRightmostSixColumns) {
  pefx::screen_guard g(1366, 21);
  pe_settings b = pefx::defaults();
  b.mosaic816 = 1;
  b.mosaic816_type = 0;
  const auto in = pefx::random_frame(1366 * 21, 5);
  const auto out = pefx::run(pe_mosaic816_process, &b, in);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 1366; ++x) {
      // 1366 is 170 * 8 + 6 and 21 is 2 * 8 + 5, so whole blocks end at column 1360 and row 16.
      // Pixels beyond that keep their value, while (1359, 15) takes the pixel at (1352, 8).
      const bool whole = x < 1360 && y < 16;
      const uint32_t want = whole ? in[(y - y % 8) * 1366 + x - x % 8] : in[y * 1366 + x];
      ASSERT_EQ(out[y * 1366 + x], want) << x << "," << y;
    }
}

// On a flat colour the four corner samples are equal, so the sum of their weights at cell k is the
// factor, in 256ths, by which the colour is scaled.
uint32_t weight_sum(int32_t k) {
  return pe_bilinear_weights[0][k] + pe_bilinear_weights[1][k] + pe_bilinear_weights[2][k] + pe_bilinear_weights[3][k];
}

TEST_F(PeMosaic, FlatColourDarkensByTheCellWeightEverywhere) {
  // Corners clamp at the edges, so partial blocks and the last block row follow the rule too.
  for (const uint32_t c : {0x00C8641Eu, 0x00010101u, 0x00FFFFFFu})
    for (uint8_t kind : {1, 2, 4, 5}) {
      // Neither 37 nor 21 is a multiple of 8 or 16, so both block sizes have partial blocks at the
      // right and at the bottom.
      pefx::screen_guard g(37, 21);
      pefx::stage_buffers bufs;
      pe_settings b = pefx::defaults();
      b.mosaic816 = 1;
      b.mosaic816_type = kind;
      const auto out = pefx::run(pe_mosaic816_process, &b, std::vector<uint32_t>(37 * 21, c | 0x7F000000u));
      // Kinds 1 and 2 use blocks of 8, kinds 4 and 5 blocks of 16. The weight table is 16 x 16, so
      // a block of 8 reads every second cell in both directions.
      const int32_t B = kind < 3 ? 8 : 16, cell = B == 8 ? 2 : 1;
      for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 37; ++x) {
          // With B = 8, a pixel 5 across and 3 down in its block reads cell 16 * 2 * 3 + 2 * 5 =
          // 106.
          const uint32_t S = weight_sum(16 * cell * (y % B) + cell * (x % B));
          // The fourth byte comes from the buffer being written, not from the input, whose 0x7F
          // must not appear in the output.
          uint32_t want = pefx::stage_buffers::marker & 0xFF000000u;
          // The weighted samples are added before the shift, so rounding down happens once per
          // channel: 200 with a sum of 255 gives 51000 >> 8 = 199.
          for (int ch = 0; ch < 3; ++ch) want |= ((((c >> (8 * ch)) & 0xFF) * S) >> 8) << (8 * ch);
          ASSERT_EQ(out[y * 37 + x], want) << int(kind) << " at " << x << "," << y;
        }
    }
}

TEST_F(PeMosaic, TopLeftOfEachBlockIsOneStepDarker) {
  pefx::screen_guard g(16, 16);
  pefx::stage_buffers bufs;
  pe_settings b = pefx::defaults();
  b.mosaic816 = 1;
  b.mosaic816_type = 4;
  const auto out = pefx::run(pe_mosaic816_process, &b, std::vector<uint32_t>(256, 0x00010203u));
  // The weights of the first cell add up to 255, not 256, so small values lose a whole step: 1, 2
  // and 3 become 0, 1 and 2.
  EXPECT_EQ(out[0] & 0xFFFFFFu, 0x00000102u);
}

TEST_F(PeMosaic, InterpolatedCornersClampToTheLastColumnAndRow) {
  const int32_t w = 20, h = 12;
  // The source has no pixel to spare after its last row, so a corner that is not clamped would
  // read past the vector.
  const auto src = pefx::random_frame(static_cast<size_t>(w) * h, 9);  // exactly W x H: no spare row
  std::vector<uint32_t> dst(src.size(), 0xAB000000u);
  pe_mosaic_bilinear(dst.data(), src.data(), w, h, 8, 0);
  // The block at (16, 8) is 4 x 4; its right and lower samples clamp to (19, 8), (16, 11), (19, 11).
  const uint32_t p[4] = {src[8 * w + 16], src[8 * w + 19], src[11 * w + 16], src[11 * w + 19]};
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i) {
      // Blocks of 8 step through the 16-wide table two cells at a time, so a row down adds 32 and
      // a column adds 2. The cut block still uses the weights of a full one, and its last pixel
      // reads cell 102, not the table's end.
      const int32_t k = 32 * j + 2 * i;
      uint32_t want = 0xAB000000u;
      for (int ch = 0; ch < 3; ++ch) {
        uint32_t v = 0;
        for (int q = 0; q < 4; ++q) v += ((p[q] >> (8 * ch)) & 0xFF) * pe_bilinear_weights[q][k];
        want |= (v >> 8) << (8 * ch);
      }
      ASSERT_EQ(dst[(8 + j) * w + 16 + i], want) << i << "," << j;
    }
}

TEST_F(PeMosaic, SmoothedQuadrantMeans) {
  // One 16 x 16 block whose quadrants are flat 16, 32, 48, 64 in blue: the top-left pixel is
  // 255/256 of 16 and cell (8, 8) takes a quarter of each.
  const int32_t w = 16, h = 16;
  std::vector<uint32_t> src(256), dst(256, 0);
  // Each comparison counts as 0 or 1, so the quadrants become 16, 32, 48 and 64 in the same order
  // as the weights.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) src[y * w + x] = 16u * (1 + (x >= 8) + 2 * (y >= 8));
  pe_mosaic_bilinear(dst.data(), src.data(), w, h, 16, 1);
  EXPECT_EQ(dst[0], (16u * 255) >> 8);
  const int32_t k = 16 * 8 + 8;
  const uint32_t v = 16 * pe_bilinear_weights[0][k] + 32 * pe_bilinear_weights[1][k] + 48 * pe_bilinear_weights[2][k] +
                     64 * pe_bilinear_weights[3][k];
  // With a weight of 64 for each quadrant the sum is 160 * 64 = 10240, and the shift by 8 leaves
  // 40, the plain mean.
  EXPECT_EQ(dst[8 * w + 8], v >> 8);
}

TEST_F(PeMosaic, FastKernelsEqualScalarOnes) {
  struct shape {
    int32_t w, h;
  };
  std::vector<shape> shapes = {{1280, 720}, {1366, 768}};
  // Widths 1, 4, 7 up to 40 with heights from 1 to 19 cover frames smaller than one block and rows
  // that end at many different places in a vector step.
  for (int32_t w = 1; w <= 40; w += 3) shapes.push_back({w, 1 + w % 19});
  for (const auto& s : shapes) {
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto in = pefx::random_frame(n, static_cast<uint32_t>(s.w * 31 + s.h));
    for (int32_t kind = 0; kind < 3; ++kind)
      for (int32_t size : {2, 3, 8, 17}) {
        auto a = in, b = in;
        pe_mosaic_run(a.data(), s.w, s.h, kind, size);
        pe_mosaic_run_ref(b.data(), s.w, s.h, kind, size);
        ASSERT_EQ(a, b) << s.w << "x" << s.h << " kind " << kind << " size " << size;
      }
    for (int32_t B : {8, 16}) {
      auto a = in, b = in;
      pe_mosaic_flat(a.data(), s.w, s.h, B);
      pe_mosaic_flat_ref(b.data(), s.w, s.h, B);
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " flat " << B;
      for (int32_t smooth : {0, 1}) {
        // Both targets start with the same fourth byte, which the fast form has to keep just as
        // the scalar one does.
        std::vector<uint32_t> da(n, 0x5A000000u), db(n, 0x5A000000u);
        pe_mosaic_bilinear(da.data(), in.data(), s.w, s.h, B, smooth);
        pe_mosaic_bilinear_ref(db.data(), in.data(), s.w, s.h, B, smooth);
        ASSERT_EQ(da, db) << s.w << "x" << s.h << " B " << B << " smooth " << smooth;
      }
    }
  }
}

// Both row forms of the bilinear kinds (AVX2 where the processor has it, and the plain vector
// one) against the scalar form, with a dst whose fourth bytes differ pixel by pixel.
TEST_F(PeMosaic, BilinearRowFormsEqualScalarOne) {
  struct shape {
    int32_t w, h;
  };
  // Besides two full screens' worth of work, the list has exact single blocks, widths with a
  // remainder, 129 blocks plus 5 pixels (1037), and a 7 x 3 frame without one whole block.
  const shape shapes[] = {{1280, 720}, {8, 8}, {16, 16}, {23, 9}, {40, 17}, {129 * 8 + 5, 20}, {2100, 33}, {7, 3}};
  for (bool wide : {true, false}) {
    // The choice of row form is global, so it is set before each round and turned on again at the
    // end for later tests.
    pe_mosaic_set_avx2(wide);
    for (const auto& s : shapes) {
      const size_t n = static_cast<size_t>(s.w) * s.h;
      const auto in = pefx::random_frame(n, static_cast<uint32_t>(s.w * 7 + s.h));
      // A random target makes the fourth bytes vary, so a vector form that moves one to a
      // neighbouring pixel is caught, which a constant fill would hide.
      const auto back = pefx::random_frame(n, static_cast<uint32_t>(s.w + 3 * s.h));
      for (int32_t B : {8, 16})
        for (int32_t smooth : {0, 1}) {
          auto da = back, db = back;
          pe_mosaic_bilinear(da.data(), in.data(), s.w, s.h, B, smooth);
          pe_mosaic_bilinear_ref(db.data(), in.data(), s.w, s.h, B, smooth);
          ASSERT_EQ(da, db) << s.w << "x" << s.h << " B " << B << " smooth " << smooth << " avx2 " << wide;
        }
    }
  }
  pe_mosaic_set_avx2(true);
}
}  // namespace

namespace {
TEST_F(PeMosaic, PairCodesOnTheSizeAddNothing) {
  pefx::screen_guard g(12, 4);
  const auto in = pefx::random_frame(48, 8);
  pe_settings plain = pefx::defaults();
  plain.mosaic_size = 3;
  // The result without a generator is the reference; each pair code has to give the same frame as
  // the plain size of 3.
  const auto want = pefx::run(pe_mosaic_process, &plain, in);
  for (uint8_t code : {12, 34, 56}) {
    pe_settings b = plain;
    b.mosaic_size_gen = code;
    EXPECT_EQ(pefx::run(pe_mosaic_process, &b, in), want) << int(code);
    // The run must not write a worked-out size back into the settings, or the next frame would
    // start from a changed value.
    EXPECT_EQ(b.mosaic_size, 3);
  }
}
}  // namespace

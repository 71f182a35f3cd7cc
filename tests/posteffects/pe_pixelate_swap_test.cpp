// LUMA PIXEL's block sizes from brightness, PIX. INTERPOL's flattening, BLOCK SWAP's generator,
// grid and arrangements, PIXEL SORT's row orders; fast kernels against their references.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/block_swap.h"
#include "posteffects/kernels/pixelate.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
using pefx::run;
using pefx::screen_guard;
using pefx::stage_buffers;

// Builds settings that differ from the defaults only in the switch, the type and the size. The
// tests below use type 0 for light_luma, 1 for dark_luma and 2 for light_rgb. A size of 0 leaves
// the effect inactive unless a generator is set.
pe_settings luma_block(int type, int size) {
  pe_settings b = pefx::defaults();
  b.luma_pixel = 1;
  b.luma_pixel_type = static_cast<uint8_t>(type);
  b.luma_pixel_size = size;
  return b;
}

TEST(PeLumaPixel, BlockSizesAtTheEndsOfTheScale) {
  // 300 x 4: black and white pixels at places whose block corners differ by size.
  screen_guard g(300, 4);
  std::vector<uint32_t> in(1200);
  // Red runs through 1..254 and repeats after 254 pixels, while green stays 2 and blue 3. No
  // filler pixel is therefore pure black or white, and a pixel copied from a neighbouring column
  // shows up by its red.
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0x00010203u + static_cast<uint32_t>(i) * 0x00010000u % 0x00FE0000u;
  auto at = [](int x, int y) { return y * 300 + x; };
  in[at(257, 1)] = 0xFF000000u;  // black (fourth byte ignored by the brightness)
  in[at(258, 3)] = 0x00FFFFFFu;  // white
  struct want {
    // (fx, fy) is the corner of the block that covers (x, y), and the pixel there must appear in
    // the output. For a block of 256, column 257 gives 257 - 257 % 256 = 256 and row 1 gives 0.
    // For a block of 255, (258, 3) gives (255, 0).
    int type, x, y, fx, fy;
  };
  // light_luma 255: black -> block 256, white -> 1. dark_luma 255: black -> 1, white -> 255.
  const want cases[] = {{0, 257, 1, 256, 0}, {0, 258, 3, 258, 3}, {1, 257, 1, 257, 1}, {1, 258, 3, 255, 0}};
  for (const want& c : cases) {
    stage_buffers bufs;
    pe_settings b = luma_block(c.type, 255);
    const auto out = run(pe_luma_pixel_process, &b, in);
    EXPECT_EQ(out[at(c.x, c.y)], in[at(c.fx, c.fy)]) << "type " << c.type << " at " << c.x;
  }
}

// With size 1 the block is 1 x (255 - v) / 255 + 1. Brightness 0 gives 2, while 1 already gives
// 254 / 255 + 1 = 1, which leaves the pixel where it is.
TEST(PeLumaPixel, SizeOneMovesOnlyBlackPixels) {
  screen_guard g(9, 7);
  auto in = pefx::random_frame(63, 21);
  // The mask clears the colour and keeps the random fourth byte. In a 9 wide frame, 0 and 62 are
  // (0, 0) and (8, 6), their own corners. 10 is (1, 1) and reads (0, 0), 13 is (4, 1) and reads
  // (4, 0), and 30 is (3, 3) and reads (2, 2).
  for (int i : {0, 10, 13, 30, 62}) in[i] &= 0xFF000000u;
  stage_buffers bufs;
  pe_settings b = luma_block(0, 1);
  const auto out = run(pe_luma_pixel_process, &b, in);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool black = (in[y * 9 + x] & 0xFFFFFFu) == 0;
      // Clearing the lowest bit of x and y gives the corner of the 2 x 2 block. Whole words are
      // compared, so the brightness types must carry the fourth byte along with the colour.
      EXPECT_EQ(out[y * 9 + x], black ? in[(y & ~1) * 9 + (x & ~1)] : in[y * 9 + x]) << x << "," << y;
    }
}

TEST(PeLumaPixel, LightRgbTakesEachChannelFromItsOwnBlock) {
  screen_guard g(8, 8);
  std::vector<uint32_t> in(64);
  // Blue counts from 0x80 to 0xBF and so never carries into green. Green stays 0x60 and red 0x40
  // outside the pixel set next.
  for (int i = 0; i < 64; ++i) in[i] = static_cast<uint32_t>(0x00406080 + i);
  // The pixel at (6, 5) gives each channel another block size with size 7: blue 7 x 255 / 255 + 1
  // = 8, red 7 x 0 / 255 + 1 = 1, and green lies between them.
  in[5 * 8 + 6] = 0x00FF7700u;  // red 255, green 0x77, blue 0
  stage_buffers bufs;
  pe_settings b = luma_block(2, 7);
  const auto out = run(pe_luma_pixel_process, &b, in);
  const uint32_t p = out[5 * 8 + 6];
  EXPECT_EQ(p & 0xFF, in[0] & 0xFF);                     // blue 0: block of 8 from (0, 0)
  EXPECT_EQ(p >> 16 & 0xFF, 0xFFu);                      // red 255: block of 1
  // green 0x77 = 119: 7 x 136 / 255 + 1 = 4, corner (4, 4).
  EXPECT_EQ(p >> 8 & 0xFF, in[4 * 8 + 4] >> 8 & 0xFF);
  EXPECT_EQ(p >> 24, pefx::stage_buffers::marker >> 24);  // the fourth byte is not written
}

TEST(PeLumaPixel, InactiveWithoutSizeOrGenerator) {
  pe_settings b = luma_block(0, 0);
  EXPECT_FALSE(pe_luma_pixel_active(&b));
  // A generator can raise the size from 0 while the chain runs, so the active check has to accept
  // either a size or a generator code.
  b.luma_pixel_size_gen = 3;
  EXPECT_TRUE(pe_luma_pixel_active(&b));
  pe_settings p = pefx::defaults();
  // Here only the switch is set, and it is not enough by itself to make the effect active.
  p.pixelate_interpol = 1;
  EXPECT_FALSE(pe_pixelate_interpol_active(&p));
}

TEST(PeLumaPixel, FastPassesEqualReferences) {
  struct size {
    int w, h;
  };
  // 1366 leaves six pixels after the last full group of eight, and a row of 7 never fills one
  // group.
  for (size sz : {size{1280, 720}, size{1366, 768}, size{7, 5}}) {
    screen_guard g(sz.w, sz.h);
    const size_t n = static_cast<size_t>(sz.w) * sz.h;
    const auto in = pefx::random_frame(n, 77);
    for (int dark : {0, 1})
      for (int a : {1, 2, 17, 128, 255}) {
        // Both buffers start with the same value and go through both passes. The channel pass does
        // not write the fourth byte, so its comparison relies on the luma pass having left equal
        // fourth bytes in x and y.
        std::vector<uint32_t> x(n, 5), y(n, 5);
        pe_luma_pixel_luma_pass_ref(x.data(), in.data(), dark, a);
        pe_luma_pixel_luma_pass(y.data(), in.data(), dark, a);
        ASSERT_EQ(x, y) << "luma " << dark << " " << a << " at " << sz.w;
        pe_luma_pixel_rgb_pass_ref(x.data(), in.data(), dark, a);
        pe_luma_pixel_rgb_pass(y.data(), in.data(), dark, a);
        ASSERT_EQ(x, y) << "rgb " << dark << " " << a << " at " << sz.w;
      }
  }
}

// Despite the field's name, t acts as a threshold: a block is flattened to its mean in a channel
// when the range of that channel is small enough, and split further otherwise.
pe_settings interpol_block(int t) {
  pe_settings b = pefx::defaults();
  b.pixelate_interpol = 1;
  b.pixelate_interpol_size = t;
  return b;
}

// No byte range can exceed 255, so at this threshold the first blocks, a quarter of the frame in
// each direction, flatten at once and no quadrant is visited.
TEST(PePixelateInterpol, ThresholdTopFlattensSixteenBlocksPerChannel) {
  screen_guard g(16, 8);  // blocks of 4 x 2
  const auto in = pefx::random_frame(128, 9);
  pe_settings b = interpol_block(255);
  const auto out = run(pe_pixelate_interpol_process, &b, in);
  for (int by = 0; by < 4; ++by)
    for (int bx = 0; bx < 4; ++bx)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 4; ++x) sum += in[(by * 2 + y) * 16 + bx * 4 + x] >> (8 * c) & 255;
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 4; ++x) {
            const int i = (by * 2 + y) * 16 + bx * 4 + x;
            // The mean of the 4 x 2 = 8 pixels is cut, not rounded: a sum of 1023 gives 127. The
            // fourth byte takes no part and stays each pixel's own.
            ASSERT_EQ(out[i] >> (8 * c) & 255, static_cast<uint32_t>(sum / 8)) << i << " byte " << c;
            ASSERT_EQ(out[i] >> 24, in[i] >> 24);
          }
      }
}

// The smallest blocks follow a fixed limit of 64 in place of the threshold, which is why each pair
// is run with both ends of the threshold and must give the same result.
TEST(PePixelateInterpol, TwoPixelBlocksFlattenAtRange64Only) {
  screen_guard g(8, 4);  // blocks of 2 x 1
  struct pair_case {
    uint8_t a, b;
    bool flat;
  };
  // The pairs sit on both sides of the limit and in both orders: 0 and 64 differ by 64 and become
  // 32, 200 and 136 also by 64 and become 168, while 0 and 65 or 255 and 190 differ by 65 and
  // stay.
  const pair_case cases[] = {{0, 64, true}, {0, 65, false}, {200, 136, true}, {255, 190, false}, {9, 9, true}};
  for (const pair_case& pc : cases) {
    std::vector<uint32_t> in(32, 0);
    // Blocks start at even columns, so every one of the sixteen holds exactly this pair.
    for (int i = 0; i < 32; i += 2) {
      in[i] = pc.a;  // blue only
      in[i + 1] = pc.b;
    }
    for (int t : {1, 255}) {
      pe_settings b = interpol_block(t);
      const auto out = run(pe_pixelate_interpol_process, &b, in);
      const uint32_t mean = (pc.a + pc.b) / 2;
      for (int i = 0; i < 32; ++i) ASSERT_EQ(out[i], pc.flat ? mean : in[i]) << int(pc.a) << "," << int(pc.b) << " t " << t;
    }
  }
}

TEST(PePixelateInterpol, QuadrantsWithoutRowsAreSkipped) {
  // 12 x 4: blocks of 3 x 1 split into quadrants of 1 x 0, which hold nothing.
  screen_guard g(12, 4);
  std::vector<uint32_t> in(48);
  // Twelve is a multiple of 3, so every row starts the pattern again and each block holds 0, 80
  // and 160 in all three channels: range 160, mean 240 / 3 = 80.
  for (int i = 0; i < 48; ++i) in[i] = (i % 3) * 0x00505050u;
  pe_settings b = interpol_block(1);
  // The range 160 is above the threshold 1, so the block is split. The empty quadrants must
  // neither be written nor divide by their zero pixel count.
  EXPECT_EQ(run(pe_pixelate_interpol_process, &b, in), in);
  b.pixelate_interpol_size = 255;  // range 160 <= 255: mean 80
  EXPECT_EQ(run(pe_pixelate_interpol_process, &b, in), std::vector<uint32_t>(48, 0x00505050u));
  // A frame size whose quadtree reaches such quadrants on its own.
  screen_guard big(1600, 900);
  // The first blocks are 400 x 225. Halving with the remainder dropped leads through 25 x 14, 12 x
  // 7, 6 x 3 and 3 x 1 to 1 x 0.
  const auto noise = pefx::random_frame(1600 * 900, 2);
  b.pixelate_interpol_size = 1;
  const auto out = run(pe_pixelate_interpol_process, &b, noise);
  ASSERT_EQ(out.size(), noise.size());
  // The colours depend on the noise, so only the untouched fourth byte is checked. 997 has no
  // common factor with the width 1600, so the samples move through different columns.
  for (size_t i = 0; i < out.size(); i += 997) ASSERT_EQ(out[i] >> 24, noise[i] >> 24);
}

// These numbers pin the sequence, and with it every arrangement of tiles. The first one can be
// worked by hand as two multiply-with-carry steps: 36969 x 26801 + 15070 = 990821239, whose low 16
// bits, 47991, move up by 16, plus 18000 x 23 = 414000, gives 3145552176.
TEST(PeBlockSwap, GeneratorFromSeed23) {
  pe_mwc g{987654321u, 23u};
  EXPECT_EQ(pe_mwc_next(&g), 3145552176u);
  EXPECT_EQ(pe_mwc_next(&g), 623476486u);
  EXPECT_EQ(pe_mwc_next(&g), 4115164204u);
  pe_mwc z{987654321u, 0u};
  for (int i = 0; i < 5; ++i) pe_mwc_next(&z);
  // With seed 0 the second half can never leave 0, but the first half still moves, so the
  // generator does not get stuck.
  EXPECT_EQ(z.w, 0u);
  EXPECT_NE(z.z, 987654321u);
}

TEST(PeBlockSwap, GridsAt1280x720) {
  struct grid_case {
    // The expected values follow from the frame. 720 rows in tiles of 64 make 11 full rows and a
    // partial one of 720 - 704 = 16, so 12 rows and 20 x 12 = 240 tiles. An exact fit, as 1280 /
    // 64, has a partial size of 0.
    int type, a, m;
    int nx, ny, part_w, part_h;
    // The amount is a share of 256 of the tile count: 512 x 240 / 256 = 480 exchanges. The strip
    // types have tiles one pixel thick and multiply the result further, here by 4 for size 64 and
    // by 6 for size 100, which is the size divided by 16.
    int64_t n, swaps;
    int reach;
  };
  const grid_case cases[] = {
      {0, 64, 512, 20, 12, 0, 16, 240, 480, 130},
      {1, 64, 512, 20, 720, 0, 0, 14400, 4 * (512 * 14400 / 256), 130},
      {2, 100, 10, 1280, 8, 0, 20, 10240, 10240 * 10 / 256 * 6, 5},
      {0, 512, 0, 3, 2, 256, 208, 6, 0, 2},
  };
  for (const grid_case& c : cases) {
    const pe_block_grid g = pe_block_swap_grid(c.type, 1280, 720, c.a, c.m);
    EXPECT_EQ(g.nx, c.nx) << c.type;
    EXPECT_EQ(g.ny, c.ny) << c.type;
    EXPECT_EQ(g.part_w, c.part_w) << c.type;
    EXPECT_EQ(g.part_h, c.part_h) << c.type;
    EXPECT_EQ(g.n, c.n) << c.type;
    EXPECT_EQ(g.swaps, c.swaps) << c.type;
    EXPECT_EQ(g.reach, c.reach) << c.type;
  }
}

// rand_type limits the directions: 0 allows both, 1 keeps a tile in its row and 2 keeps it in its
// column.
pe_settings swap_block(int type, int size, int rand, int rand_type = 0) {
  pe_settings b = pefx::defaults();
  b.block_swap = 1;
  b.block_swap_type = static_cast<uint8_t>(type);
  b.block_swap_size = size;
  b.block_swap_rand = rand;
  b.block_swap_rand_type = static_cast<uint8_t>(rand_type);
  return b;
}

TEST(PeBlockSwap, NoAmountOrOneTileReproducesTheInput) {
  screen_guard g(40, 30);
  const auto in = pefx::random_frame(1200, 31);
  for (int type : {0, 1, 2}) {
    stage_buffers bufs;
    pe_settings b = swap_block(type, 16, 0);
    EXPECT_EQ(run(pe_block_swap_process, &b, in), in) << type;
  }
  stage_buffers bufs;
  // Squares of 40 on a 40 x 30 frame give a single partial tile, so even the amount 512 finds
  // nothing to exchange it with.
  pe_settings b = swap_block(0, 40, 512);
  EXPECT_EQ(run(pe_block_swap_process, &b, in), in);
}

TEST(PeBlockSwap, TilesMoveWholeAndPartialTilesStayInTheirLane) {
  // 40 x 40 with squares of 16: columns and rows 0, 1 full, 2 partial (8 wide / high).
  screen_guard g(40, 40);
  std::vector<uint32_t> in(1600);
  // Every pixel holds its own index, so an output value v names its source directly: column v %
  // 40, row v / 40.
  for (int i = 0; i < 1600; ++i) in[i] = static_cast<uint32_t>(i);
  for (int rt : {0, 1, 2}) {
    stage_buffers bufs;
    pe_settings b = swap_block(0, 16, 512, rt);
    const auto out = run(pe_block_swap_process, &b, in);
    // The second run uses the same settings and buffers. It can only match if the generator starts
    // again from the seed and nothing is carried over from the first run.
    EXPECT_EQ(run(pe_block_swap_process, &b, in), out) << "reseeded every frame";
    EXPECT_NE(out, in);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) {
        const int tw = k == 2 ? 8 : 16, th = r == 2 ? 8 : 16;
        // The tile's top left pixel tells which tile landed here. Its source has to lie on the
        // grid of 16 in both directions, and the remaining pixels are then checked against that
        // origin.
        const uint32_t first = out[r * 16 * 40 + k * 16];
        const int sx = static_cast<int>(first % 40), sy = static_cast<int>(first / 40);
        ASSERT_EQ(sx % 16, 0);
        ASSERT_EQ(sy % 16, 0);
        if (k == 2) {
          EXPECT_EQ(sx, 32);  // partial column moves only up and down
        }
        // A partial row likewise moves only sideways. Together with the column rule this fixes the
        // corner tile at (32, 32), since no other tile has its 8 x 8 shape.
        if (r == 2) {
          EXPECT_EQ(sy, 32);
        }
        if (rt == 1) {
          EXPECT_EQ(sy, r * 16);
        }
        if (rt == 2) {
          EXPECT_EQ(sx, k * 16);
        }
        for (int y = 0; y < th; ++y)
          for (int x = 0; x < tw; ++x)
            ASSERT_EQ(out[(r * 16 + y) * 40 + k * 16 + x], static_cast<uint32_t>((sy + y) * 40 + sx + x));
      }
  }
}

TEST(PeBlockSwap, HorizontalStripsMoveByRows) {
  screen_guard g(64, 16);
  std::vector<uint32_t> in(1024);
  for (int i = 0; i < 1024; ++i) in[i] = static_cast<uint32_t>(i);
  stage_buffers bufs;
  // Type 1 makes strips 16 wide and one row high, and the third choice of direction, 2, lets them
  // move only up and down.
  pe_settings b = swap_block(1, 16, 300, 2);
  const auto out = run(pe_block_swap_process, &b, in);
  EXPECT_NE(out, in);
  // The input is 0..1023 in ascending order, so a sorted output equal to it proves that no pixel
  // was lost or doubled.
  auto sorted = out;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, in);
  // v % 64 is the source column, which must not change when strips stay in their column.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(out[y * 64 + x] % 64, static_cast<uint32_t>(x));
}

TEST(PeBlockSwap, SingleValuePairCodesAddNothing) {
  screen_guard g(32, 32);
  const auto in = pefx::random_frame(1024, 4);
  stage_buffers bufs;
  pe_settings plain = swap_block(0, 16, 200);
  // The copy shares the seed, size and amount with the plain settings, so a difference in the
  // result could come only from the two generator codes.
  pe_settings paired = plain;
  paired.block_swap_size_gen = 34;
  paired.block_swap_rand_gen = 56;
  EXPECT_EQ(run(pe_block_swap_process, &paired, in), run(pe_block_swap_process, &plain, in));
}

TEST(PeBlockSwap, RunsAtLargeFramesInTheirWorkFrames) {
  screen_guard g(1280, 720);
  const auto in = pefx::random_frame(1280 * 720, 8);
  // The input's pixels in order, once for the three types (a sort of a large frame is slow
  // in the unoptimised test code).
  auto want = in;
  std::sort(want.begin(), want.end());
  for (int type : {0, 1, 2}) {
    stage_buffers bufs;
    pe_settings b = swap_block(type, 16, 512);
    auto out = run(pe_block_swap_process, &b, in);
    // The arrangement itself is not checked here, only that the output holds the same pixels as
    // the input, each as often as before.
    std::sort(out.begin(), out.end());
    ASSERT_EQ(out, want) << type;
  }
}

TEST(PePixelSort, RowOrders) {
  screen_guard g(5, 2);
  const std::vector<uint32_t> in = {0x00102030u, 0x00102031u, 0x000FFFFFu, 0xFF000000u, 0x7F000000u,
                                    0x00000000u, 0x00FFFFFFu, 0x00100000u, 0x00001000u, 0x00000010u};
  struct sort_case {
    int type;
    std::vector<uint32_t> want;
  };
  // Pixels compare as signed 32-bit numbers: 0xFF000000 is negative and comes first in type 0,
  // while 0x7F000000 is the largest of its row. The rows are sorted separately, so the zero in the
  // second row does not move up. A type outside the known ones, here 7, leaves the frame as it is.
  const sort_case cases[] = {
      {0, {0xFF000000u, 0x000FFFFFu, 0x00102030u, 0x00102031u, 0x7F000000u,
           0x00000000u, 0x00000010u, 0x00001000u, 0x00100000u, 0x00FFFFFFu}},
      {1, {0x7F000000u, 0x00102031u, 0x00102030u, 0x000FFFFFu, 0xFF000000u,
           0x00FFFFFFu, 0x00100000u, 0x00001000u, 0x00000010u, 0x00000000u}},
      {7, in},
  };
  for (const sort_case& c : cases) {
    pe_settings b = pefx::defaults();
    b.pixel_sort = 1;
    b.pixel_sort_type = static_cast<uint8_t>(c.type);
    EXPECT_EQ(run(pe_pixel_sort_process, &b, in), c.want) << c.type;
  }
}

// Types 2 and 3 sort the 4 x 37 single bytes of a row, ascending and descending, so colour and
// luma bytes mix and the pixels do not survive as units.
TEST(PePixelSort, GreyTypesOrderEveryRowsBytes) {
  screen_guard g(37, 9);
  const auto in = pefx::random_frame(37 * 9, 12);
  for (int type : {2, 3}) {
    pe_settings b = pefx::defaults();
    b.pixel_sort = 1;
    b.pixel_sort_type = static_cast<uint8_t>(type);
    const auto out = run(pe_pixel_sort_process, &b, in);
    for (int y = 0; y < 9; ++y) {
      const uint8_t* row = reinterpret_cast<const uint8_t*>(out.data() + y * 37);
      const uint8_t* src = reinterpret_cast<const uint8_t*>(in.data() + y * 37);
      std::vector<uint8_t> want(src, src + 4 * 37);
      for (int x = 0; x < 37; ++x) {  // the luma goes into the fourth byte first
        const int B = src[4 * x], G = src[4 * x + 1], R = src[4 * x + 2];
        // The two parts are shifted separately, and each loses its own fraction. White gives
        // (45645 >> 8) + (19380 >> 8) = 178 + 75 = 253, while a single shift of the whole sum
        // would give 254.
        want[4 * x + 3] = static_cast<uint8_t>(((28 * B + 151 * G) >> 8) + ((76 * R) >> 8));
      }
      std::sort(want.begin(), want.end());
      if (type == 3) std::reverse(want.begin(), want.end());
      ASSERT_EQ(std::vector<uint8_t>(row, row + 4 * 37), want) << "type " << type << " row " << y;
    }
  }
}

// Both paths of the fast luma and channel passes (eight lanes where the processor has them, one
// pixel at a time otherwise) against the plain forms: widths that leave a short last group, one-pixel rows
// and columns, frames brighter and darker than the middle so blocks of every size appear.
struct luma_lanes_guard {
  // The initialiser saves the flag before the constructor body overwrites it. The destructor puts
  // it back even when a failed ASSERT_EQ leaves the test early, so later tests see the old
  // setting.
  bool keep = pe_luma_pixel_lanes_allowed;
  explicit luma_lanes_guard(bool on) { pe_luma_pixel_lanes_allowed = on; }
  ~luma_lanes_guard() { pe_luma_pixel_lanes_allowed = keep; }
};

TEST(PeLumaPixel, LanePathAndPlainPathEqualReference) {
  struct size {
    int w, h;
  };
  for (size sz : {size{263, 300}, size{9, 1}, size{1, 9}, size{17, 13}, size{4097, 3}, size{4096, 2}, size{8, 4096}}) {
    screen_guard g(sz.w, sz.h);
    const size_t n = static_cast<size_t>(sz.w) * sz.h;
    auto in = pefx::random_frame(n, static_cast<uint32_t>(sz.w + 3 * sz.h));
    // Every third pixel becomes white in odd rows and nearly black in even ones, so the smallest
    // and the largest blocks meet within the same group of lanes.
    for (size_t i = 0; i < n; i += 3) in[i] = (i / sz.w) % 2 ? 0x00FFFFFFu : 0x00010203u;
    for (int dark : {0, 1})
      for (int a : {1, 3, 64, 200, 255}) {
        // The two fills differ on purpose: a pixel that the fast luma pass fails to write keeps 6
        // and cannot match the reference.
        std::vector<uint32_t> want(n, 5), got(n, 6);
        pe_luma_pixel_luma_pass_ref(want.data(), in.data(), dark, a);
        for (bool lanes : {true, false}) {
          luma_lanes_guard lg(lanes);
          // Filling again between the two paths keeps the second one from passing on what the
          // first one left behind.
          std::fill(got.begin(), got.end(), 6u);
          pe_luma_pixel_luma_pass(got.data(), in.data(), dark, a);
          ASSERT_EQ(want, got) << dark << " " << a << " at " << sz.w << "x" << sz.h << " lanes " << lanes;
        }
        std::fill(want.begin(), want.end(), 5u);  // the fourth byte is left as it was
        pe_luma_pixel_rgb_pass_ref(want.data(), in.data(), dark, a);
        for (bool lanes : {true, false}) {
          luma_lanes_guard lg(lanes);
          std::fill(got.begin(), got.end(), 5u);
          pe_luma_pixel_rgb_pass(got.data(), in.data(), dark, a);
          ASSERT_EQ(want, got) << "rgb " << dark << " " << a << " at " << sz.w << "x" << sz.h << " lanes " << lanes;
        }
      }
  }
}

// The channel pass's eight-lane corners come from a float reciprocal of the block size: every
// block size 1..256 at every column up to 4095 and rows 0..256, both directions of the scale,
// against the plain form.
TEST(PeLumaPixel, ChannelCornersExactAtEveryColumnAndBlockSize) {
  screen_guard g(4096, 257);
  const size_t n = size_t{4096} * 257;
  std::vector<uint32_t> in(n);
  // At a fixed column each channel takes all 256 values as y runs from 0 to 255, because its step
  // per row, 1 or 3, is odd. With size 255 the light direction turns a value v into a block of 256
  // - v, so every size from 1 to 256 meets every column.
  for (uint32_t y = 0; y < 257; ++y)
    for (uint32_t x = 0; x < 4096; ++x)
      in[y * 4096 + x] = ((x + y) & 255) | ((x * 7 + y) & 255) << 8 | ((255 - x - 3 * y) & 255) << 16 | 0x5A000000u;
  // Equal fills are needed here, as the channel pass keeps the fourth byte of the destination and
  // the comparison includes it.
  std::vector<uint32_t> want(n, 0x11111111u), got(n, 0x11111111u);
  for (int dark : {0, 1}) {
    pe_luma_pixel_rgb_pass_ref(want.data(), in.data(), dark, 255);
    luma_lanes_guard lg(true);
    pe_luma_pixel_rgb_pass(got.data(), in.data(), dark, 255);
    ASSERT_EQ(want, got) << "dark " << dark;
  }
}

// Frames that flatten at every depth: full-range noise, small noise on a ramp (the blocks' ranges
// then fall with their size) and patches of equal pixels with some sign bits set.
std::vector<uint32_t> mixed_frame(int w, int h, int kind, uint32_t seed) {
  auto f = pefx::random_frame(static_cast<size_t>(w) * h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t& p = f[static_cast<size_t>(y) * w + x];
      // The right side still reads the noise in p before it is replaced. Each ramp adds 0..31 and
      // wraps at 256: at the right edge 254 + 31 = 285 becomes 29, so some blocks there have a
      // wide range although the ramp is smooth.
      if (kind == 1) p = ((x * 255 / w + (p & 31)) & 255) << 16 | ((y * 255 / h + (p >> 8 & 31)) & 255) << 8 | ((x ^ y) & 255);
      // The patches are 3 x 5 pixels with the levels 0, 64, 128 and 192. The kept top bit makes
      // some pixels of equal colour negative, which the signed order of the pixel sort has to tell
      // apart.
      if (kind == 2) p = ((x / 3 + y / 5) & 3) * 0x00404040u | (p & 0x80000000u);
    }
  return f;
}

struct pixelate_lanes_guard {
  bool keep = pe_pixelate_lanes_allowed;
  explicit pixelate_lanes_guard(bool on) { pe_pixelate_lanes_allowed = on; }
  ~pixelate_lanes_guard() { pe_pixelate_lanes_allowed = keep; }
};

TEST(PeFastForms, InterpolAndPixelSortEqualReferences) {
  struct size {
    int w, h;
    bool big;
  };
  // The full frames take the ramp only (the slow references dominate the test's time).
  for (size sz : {size{1280, 720, true}, size{1366, 768, true}, size{1, 1, false}, size{7, 5, false},
                  size{9, 13, false}, size{33, 31, false}, size{41, 97, false}, size{301, 7, false},
                  size{57, 60, false}, size{113, 90, false}, size{320, 240, false}, size{86, 44, false},
                  size{18, 10, false}}) {
    screen_guard g(sz.w, sz.h);
    for (int kind : {0, 1, 2}) {
      if (sz.big && kind != 1) continue;
      const auto in = mixed_frame(sz.w, sz.h, kind, static_cast<uint32_t>(sz.w * 31 + sz.h + kind));
      for (int t : {1, 8, 32, 64, 100, 255}) {
        if (sz.big && t != 1 && t != 8 && t != 32) continue;
        // Both kernels work in place, so the reference and each fast run need their own copy of
        // the input.
        auto want = in;
        pe_pixelate_interpol_ref(want.data(), t);
        for (bool lanes : {true, false}) {
          pixelate_lanes_guard lg(lanes);
          auto got = in;
          pe_pixelate_interpol(got.data(), t);
          ASSERT_EQ(want, got) << "interpol " << t << " at " << sz.w << "x" << sz.h << " kind " << kind << " lanes " << lanes;
        }
      }
      // Type 4 is included so that the fast form is also held to the reference outside the four
      // orders tested above.
      for (int type : {0, 1, 2, 3, 4}) {
        if (sz.big && type > 1) continue;
        auto want = in, got = in;
        pe_pixel_sort_ref(want.data(), type);
        pe_pixel_sort(got.data(), type);
        ASSERT_EQ(want, got) << "sort " << type << " at " << sz.w << "x" << sz.h << " kind " << kind;
      }
    }
  }
}
}  // namespace

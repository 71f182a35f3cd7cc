/*
 * Calls the picture functions directly and compares single pixels with values worked out by hand
 * or recomputed from the sampling formula. Memory is checked through mem_total, as a difference
 * from an earlier reading. The fixture gives each test a 640 x 480 screen and a filled weight
 * table, because fitting and cropping work from the global screen size. In these records kind 1
 * means one byte a pixel and kind 2 means four.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/scale.h"
#include "tests/test_support.h"

namespace {
struct ImageTest : ::testing::Test {
  // Read when gtest constructs the fixture, before SetUp overwrites the globals, so TearDown can
  // put the former size back.
  int32_t old_w = screen_width, old_h = screen_height;
  void SetUp() override {
    gfx_fill_bilinear_table(gfx_bilinear_weights);
    screen_width = 640;
    screen_height = 480;
  }
  void TearDown() override {
    screen_width = old_w;
    screen_height = old_h;
  }
};

// Returns pixel (x, y) of a kind 2 picture with the fourth byte on top. Rows follow each other
// without padding, and nothing checks the range, so x and y must lie inside the picture.
uint32_t px32(const image& img, int x, int y) {
  uint32_t v;
  std::memcpy(&v, img.pixels + (static_cast<size_t>(y) * img.width + x) * 4, 4);
  return v;
}
}  // namespace

TEST_F(ImageTest, AllocSameSizeGivesFreshZeroedBlockAndKeepsTotal) {
  image img{};
  ASSERT_EQ(img_alloc32(&img, 100, 100), 1);
  // Dirties the block, so the zero check below fails if old contents survive.
  std::memset(img.pixels, 0xAB, 100 * 100 * 4);
  const int64_t before = mem_total.load();
  ASSERT_EQ(img_alloc32(&img, 100, 100), 1);
  EXPECT_EQ(mem_total.load(), before);
  EXPECT_EQ(img.kind, 2);
  for (int i = 0; i < 100 * 100 * 4; ++i) ASSERT_EQ(img.pixels[i], 0) << i;
  ASSERT_EQ(img_alloc8(&img, 30, 7), 1);
  // 100 x 100 x 4 = 40,000 bytes leave the total and 30 x 7 = 210 enter it.
  EXPECT_EQ(mem_total.load(), before - 40000 + 210);
  EXPECT_EQ(img.kind, 1);
  img_free(&img);
  EXPECT_EQ(mem_total.load(), before - 40000);
  EXPECT_EQ(img.pixels, nullptr);
  img_free(&img);  // a second release is harmless
  EXPECT_EQ(mem_total.load(), before - 40000);
}

TEST_F(ImageTest, AllocFailureKeepsRequestedSize) {
  image img{};
  const int mark = log_count();
  // A negative side fails with 0, yet width, height and kind already hold the request. A null
  // pixels pointer is what tells that there is no picture, not the size.
  EXPECT_EQ(img_alloc32(&img, -5, 10), 0);
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, -5);
  EXPECT_EQ(img.height, 10);
  EXPECT_EQ(img.kind, 2);
  EXPECT_TRUE(testsup::log_has_since(mark, "ALLOC_MEM ERROR"));
  // The flag is global, so it is cleared here rather than left to later tests.
  app_error_flag = 0;
}

TEST_F(ImageTest, Grey8ToRgb32) {
  image img{};
  ASSERT_EQ(img_alloc8(&img, 2, 1), 1);
  img.pixels[0] = 0x00;
  img.pixels[1] = 0x80;
  const int64_t before = mem_total.load();
  img_grey8_to_rgb32(&img);
  // Two grey bytes become two four-byte pixels: 8 - 2 = 6 more.
  EXPECT_EQ(mem_total.load(), before + 6);
  EXPECT_EQ(img.kind, 2);
  EXPECT_EQ(px32(img, 0, 0), 0x00000000u);
  EXPECT_EQ(px32(img, 1, 0), 0x00808080u);
  img_grey8_to_rgb32(&img);  // already 32-bit: nothing happens
  EXPECT_EQ(mem_total.load(), before + 6);
  img_free(&img);
}

TEST_F(ImageTest, FitScreenWidthWithBars) {
  image img{};
  ASSERT_EQ(img_alloc8(&img, 320, 120), 1);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) img.pixels[y * 320 + x] = static_cast<uint8_t>(x + y);
  // The fit replaces the pixels in img, so the expected values need their own copy of the source.
  std::vector<uint8_t> src(img.pixels, img.pixels + 320 * 120);
  const int64_t before = mem_total.load();
  img_fit_screen_width(&img);
  EXPECT_EQ(img.kind, 1);
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  EXPECT_EQ(mem_total.load(), before - 320 * 120 + 640 * 480);
  // s = 240, b = 120: rows 0..119 and 360..479 are black.
  for (int y : {0, 119, 360, 479})
    for (int x = 0; x < 640; ++x) ASSERT_EQ(img.pixels[y * 640 + x], 0) << x << "," << y;
  // dy = (120 << 16 - 0x20000) / 240 = 32221, dx = (320 << 16 - 0x20000) / 640 = 32563.
  auto expect_at = [&](int r, int c) {
    // Here r counts rows from the end of the upper bar. Positions are 16.16 fixed point: the high
    // half picks the source pixel, the top four bits of the fraction pick one of 16 weight steps
    // each way. For r = c = 1, v = 32221 and u = 32563 give pixel (0, 0) with steps 7 and 7, so
    // entry 7 x 16 + 7 = 119.
    int64_t v = int64_t{r} * 32221, u = int64_t{c} * 32563;
    int y = static_cast<int>(v >> 16), x = static_cast<int>(u >> 16);
    const uint8_t* w = gfx_bilinear_weights[((v & 0xF000) >> 12) * 16 + ((u & 0xF000) >> 12)];
    uint32_t s = src[y * 320 + x] * w[0] + src[y * 320 + x + 1] * w[1] +
                 src[(y + 1) * 320 + x] * w[2] + src[(y + 1) * 320 + x + 1] * w[3];
    return static_cast<uint8_t>(s >> 8);
  };
  EXPECT_EQ(img.pixels[120 * 640 + 0], (0 * 255) >> 8);
  EXPECT_EQ(img.pixels[121 * 640 + 1], expect_at(1, 1));
  // Taking 0x20000 off in dy and dx keeps the last sample inside: 239 x 32221 >> 16 = 117 and 639
  // x 32563 >> 16 = 317, so the neighbours at row 118 and column 318 still exist in 320 x 120.
  EXPECT_EQ(img.pixels[359 * 640 + 639], expect_at(239, 639));
  EXPECT_EQ(img.pixels[200 * 640 + 333], expect_at(80, 333));
  img_free(&img);
}

TEST_F(ImageTest, FitScreenWidthTallPictureAndSameWidth) {
  image img{};
  ASSERT_EQ(img_alloc32(&img, 320, 480), 1);
  std::memset(img.pixels, 200, 320 * 480 * 4);
  img_fit_screen_width(&img);
  EXPECT_EQ(img.width, 640);
  // 480 x 640 / 320 = 960: a result taller than the screen is not cropped.
  EXPECT_EQ(img.height, 960);
  EXPECT_EQ(px32(img, 0, 0), 0x00C7C7C7u);  // 200 x 255 >> 8, fourth byte 0
  ASSERT_EQ(img_alloc32(&img, 640, 200), 1);
  std::memset(img.pixels, 255, 640 * 200 * 4);
  img_fit_screen_width(&img);  // same width, other height: still resampled
  EXPECT_EQ(img.height, 480);
  // (480 - 200) / 2 = 140 black rows come first, so this is the picture's top row. 255 x 255 >> 8
  // = 254 shows that the pixels went through the weights.
  EXPECT_EQ(px32(img, 0, 140), 0x00FEFEFEu);
  EXPECT_EQ(px32(img, 0, 139), 0u);
  img_free(&img);
}

TEST_F(ImageTest, FitScreenWidthTinyPicturesStayInside) {
  // The step numerator (n << 16) - 0x20000 is 0 for a side of two pixels and negative for a side
  // of one, where a sample could most easily leave the source.
  struct { int w, h; } cases[] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {3, 1}};
  for (auto c : cases) {
    image img{};
    ASSERT_EQ(img_alloc8(&img, c.w, c.h), 1);
    std::memset(img.pixels, 100, static_cast<size_t>(c.w) * c.h);
    img_fit_screen_width(&img);
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.width, 640);
    // For 9 x 1, s = 640 / 9 = 71 and b = (480 - 71) / 2 = 204; for 1 x 7, s = 4480 and there is
    // no bar.
    const int64_t s = int64_t{c.h} * 640 / c.w;
    const int64_t b = s < 480 ? (480 - s) / 2 : 0;
    EXPECT_EQ(img.pixels[b * 640], 99) << c.w << "x" << c.h;  // 100 x 255 >> 8
    img_free(&img);
  }
}

// A narrow picture's scaled height stops at the largest side a picture may have (640 x 400 / 1
// would be 256,000 rows): the whole picture is pressed into 16,384.
TEST_F(ImageTest, FitScreenWidthStopsAtTheLargestSide) {
  image img{};
  ASSERT_EQ(img_alloc8(&img, 1, 400), 1);
  // The picture is one pixel wide, so y alone is the index. Two different halves show that the
  // whole height was pressed in and not cut off.
  for (int y = 0; y < 400; ++y) img.pixels[y] = static_cast<uint8_t>(y < 200 ? 10 : 200);
  img_fit_screen_width(&img);
  ASSERT_NE(img.pixels, nullptr);
  EXPECT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 16384);
  // dy = (400 << 16 - 0x20000) / 16384 = 1592: the last row samples picture rows 397 and 398
  // (both 200) in weight row fy = (16383 x 1592 & 0xF000) >> 12 = 15.
  EXPECT_EQ(img.pixels[0], 9);  // 10 x 255 >> 8
  const uint8_t* w = gfx_bilinear_weights[15 * 16];
  EXPECT_EQ(img.pixels[int64_t{16383} * 640 + 639], (200 * (w[0] + w[1] + w[2] + w[3])) >> 8);
  img_free(&img);
}

TEST_F(ImageTest, CropToScreenCentres) {
  // 640 - 101 = 539 spare columns do not halve evenly; the odd one goes to the left.
  struct { int w, h, left, right; } cases[] = {{100, 480, 270, 270}, {101, 480, 270, 269}};
  for (auto c : cases) {
    image img{};
    ASSERT_EQ(img_alloc32(&img, c.w, c.h), 1);
    // Each pixel holds its own index, so a shift by one column shows, and the 0xFF on top tells
    // even pixel 0 from the black border.
    for (int i = 0; i < c.w * c.h; ++i)
      reinterpret_cast<uint32_t*>(img.pixels)[i] = 0xFF000000u | static_cast<uint32_t>(i);
    const int mark = log_count();
    img_crop_to_screen(&img);
    EXPECT_TRUE(testsup::log_has_since(mark, "fit640480"));
    ASSERT_EQ(img.width, 640);
    EXPECT_EQ(px32(img, c.left - 1, 5), 0u);
    EXPECT_EQ(px32(img, c.left, 5), 0xFF000000u | static_cast<uint32_t>(5 * c.w));
    EXPECT_EQ(px32(img, 639 - c.right, 5), 0xFF000000u | static_cast<uint32_t>(5 * c.w + c.w - 1));
    EXPECT_EQ(px32(img, 640 - c.right, 5), 0u);
    img_free(&img);
  }
}

TEST_F(ImageTest, CropToScreenLargerAndGrey) {
  image img{};
  ASSERT_EQ(img_alloc8(&img, 700, 500), 1);
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 700; ++x) img.pixels[y * 700 + x] = static_cast<uint8_t>(x * 7 + y);
  const int64_t before = mem_total.load();
  img_crop_to_screen(&img);
  EXPECT_EQ(mem_total.load(), before - 700 * 500 + 640 * 480 * 4);
  EXPECT_EQ(img.kind, 2);
  // g = 30, ev = 10: canvas (0, 0) shows picture (30, 10).
  EXPECT_EQ(px32(img, 0, 0), static_cast<uint8_t>(30 * 7 + 10) * 0x010101u);
  // 669 = 30 + 639 and 489 = 10 + 479. The sum 5172 wraps to 52 in a byte, and the factor 0x010101
  // repeats it in the three colour bytes.
  EXPECT_EQ(px32(img, 639, 479), static_cast<uint8_t>(669 * 7 + 489) * 0x010101u);
  img_free(&img);
  // Smaller vertically: -ev black rows above.
  ASSERT_EQ(img_alloc32(&img, 640, 101), 1);
  std::memset(img.pixels, 0x11, 640 * 101 * 4);
  img_crop_to_screen(&img);
  EXPECT_EQ(px32(img, 0, 189), 0u);
  EXPECT_EQ(px32(img, 0, 190), 0x11111111u);
  // Of 480 - 101 = 379 spare rows 190 go above and 189 below, so the picture fills rows 190 to
  // 290.
  EXPECT_EQ(px32(img, 0, 290), 0x11111111u);
  EXPECT_EQ(px32(img, 0, 291), 0u);
  img_free(&img);
}

TEST_F(ImageTest, Thumbnails) {
  screen_width = 1280;
  screen_height = 720;
  std::mt19937 rng(5);
  std::vector<uint8_t> map(1280 * 720);
  std::vector<uint32_t> frame(1280 * 720);
  for (auto& v : map) v = static_cast<uint8_t>(rng());
  for (auto& v : frame) v = rng();
  uint8_t t8[32 * 24];
  uint32_t t32[80 * 60];
  // Mind the argument order: the source comes first here, the destination first in the next call.
  gfx_thumb32x24_plane8(map.data(), t8);
  gfx_thumb80x60(t32, frame.data());
  // Each thumbnail pixel copies the top left pixel of its cell, 1280 / 32 = 40 by 720 / 24 = 30
  // here and 16 by 12 below. Random input would expose averaging or a neighbouring pixel.
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 32; ++i) ASSERT_EQ(t8[j * 32 + i], map[(j * 30) * 1280 + i * 40]);
  for (int j = 0; j < 60; ++j)
    for (int i = 0; i < 80; ++i) ASSERT_EQ(t32[j * 80 + i], frame[(j * 12) * 1280 + i * 16]);
}

TEST_F(ImageTest, FillAndAlpha) {
  std::vector<uint32_t> frame(640 * 480, 0xFFFFFFFFu);
  gfx_fill_screen(frame.data(), 0x12, 0x34, 0x56);
  for (uint32_t v : frame) ASSERT_EQ(v, 0x00123456u);

  image dst{}, grey{};
  ASSERT_EQ(img_alloc32(&dst, 3, 1), 1);
  ASSERT_EQ(img_alloc8(&grey, 3, 1), 1);
  reinterpret_cast<uint32_t*>(dst.pixels)[1] = 0x00ABCDEFu;
  grey.pixels[0] = 1;
  grey.pixels[1] = 2;
  grey.pixels[2] = 3;
  img_set_alpha(&dst, 0x7F);
  EXPECT_EQ(px32(dst, 1, 0), 0x7FABCDEFu);
  uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(255 - i);
  // Grey 2 goes through the table first: 255 - 2 = 253 = 0xFD. The colour bytes stay as they were.
  img_alpha_from_grey8_lut(&dst, &grey, lut);
  EXPECT_EQ(px32(dst, 1, 0), 0xFDABCDEFu);
  img_alpha_from_grey8(&dst, &grey, 1);
  EXPECT_EQ(px32(dst, 1, 0), 0x02ABCDEFu);
  EXPECT_EQ(grey.pixels[2], 3);  // kept
  const int64_t before = mem_total.load();
  // A last argument of 0 also releases the grey picture, so its 3 bytes leave the total and no
  // img_free follows for it.
  img_alpha_from_grey8(&dst, &grey, 0);
  EXPECT_EQ(mem_total.load(), before - 3);
  EXPECT_EQ(grey.pixels, nullptr);
  EXPECT_EQ(px32(dst, 2, 0), 0x03000000u);
  img_free(&dst);
}

// Icons (grids, the remap table, bilinear icons) and the rotated, zoomed sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/icon.h"
#include "gfx/scale.h"
#include "tests/test_support.h"

namespace {
// Red or blue after the resampler's truncating weights: the colour within a few steps.
bool near(uint32_t got, uint32_t want) {
  // Compares the four bytes separately, alpha included, so a borrow in one channel cannot hide or
  // fake a difference in another.
  for (int sh = 0; sh < 32; sh += 8) {
    const int d = static_cast<int>((got >> sh) & 0xFF) - static_cast<int>((want >> sh) & 0xFF);
    if (d < -8 || d > 8) return false;
  }
  return true;
}

uint32_t px(const image& img, int x, int y) {
  uint32_t v;
  std::memcpy(&v, img.pixels + (static_cast<size_t>(y) * img.width + x) * 4, 4);
  return v;
}

struct screen_size {
  // These initialisers run before the constructor body, so they hold the old globals by the time
  // the body overwrites them.
  int32_t w = screen_width, h = screen_height;
  screen_size(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
  }
  ~screen_size() {
    screen_width = w;
    screen_height = h;
  }
};

TEST(Icon, GridsPickEvenlySpreadPixels) {
  std::vector<int32_t> g(icon_pixels);
  // With two columns, just the last of the 36 reaches source column 1, because c * 1 / 35
  // truncates to 0 before that; rows behave alike, with 26 as the divisor.
  gfx_build_icon_grid(g.data(), 2, 2, 0);
  for (int c = 0; c < 35; ++c) EXPECT_EQ(g[c], 0) << c;
  EXPECT_EQ(g[35], 1);
  EXPECT_EQ(g[25 * 36 + 35], 1);
  EXPECT_EQ(g[26 * 36], 2);
  EXPECT_EQ(g[26 * 36 + 35], 3);

  // Index 37 is row 1, column 1: for 320x240, 239 / 26 and 319 / 35 both truncate to 9, giving 9 *
  // 320 + 9. With flip set, the first icon row reads the last source row, 59 * 80 for 80x60.
  struct row {
    int w, h, flip, index, value;
  } rows[] = {
      {80, 60, 0, 0, 0},          {80, 60, 0, 971, 4799},    {80, 60, 0, 36, 160},
      {80, 60, 1, 0, 59 * 80},    {80, 60, 1, 971, 79},      {320, 240, 1, 0, 239 * 320},
      {320, 240, 0, 37, 9 * 320 + 9}, {1, 1, 1, 500, 0},     {1280, 720, 0, 971, 1280 * 720 - 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " flip " << r.flip << " #" << r.index);
    gfx_build_icon_grid(g.data(), r.w, r.h, r.flip);
    EXPECT_EQ(g[r.index], r.value);
    for (int32_t v : g) ASSERT_TRUE(v >= 0 && v < r.w * r.h);
  }
}

TEST(Icon, RemapTableMatchesTheGridAndServesWithoutTheGui) {
  testsup::ScratchDir dir;
  const uint8_t old_gui = gui_present;
  // The table has to be built even when no GUI is present. The flag is put back straight after the
  // call, before an assertion can leave the test early.
  gui_present = 0;
  gfx_init();
  gui_present = old_gui;
  ASSERT_NE(gfx_icon_remap, nullptr);
  std::vector<int32_t> t(icon_pixels);
  gfx_build_icon_remap(t.data());
  EXPECT_EQ(std::memcmp(t.data(), gfx_icon_remap, sizeof(int32_t) * icon_pixels), 0);

  image src{}, dst{};
  ASSERT_EQ(img_alloc32(&src, 80, 60), 1);
  ASSERT_EQ(img_alloc32(&dst, icon_width, icon_height), 1);
  for (int i = 0; i < 80 * 60; ++i) {
    // Each source pixel holds its own index, so a remapped pixel tells which source position it
    // came from; the 0xA5 on top shows that the fourth byte is copied too.
    const uint32_t v = 0xA5000000u | static_cast<uint32_t>(i);
    std::memcpy(src.pixels + i * 4, &v, 4);
  }
  img_remap_36x27(&dst, &src);
  for (int k = 0; k < icon_pixels; ++k)
    ASSERT_EQ(px(dst, k % 36, k / 36), 0xA5000000u | static_cast<uint32_t>(t[k])) << k;
  img_free(&src);
  img_free(&dst);
}

TEST(Icon, ThumbnailsReplaceTheirBlockAndFlipRows) {
  img_build_bilinear_weights();  // start-up's table
  // 64 x 48: top half red, bottom half blue.
  std::vector<uint32_t> frame(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) frame[y * 64 + x] = y < 24 ? 0x00FF0000u : 0x000000FFu;
  image icon{};
  img_thumb36x27(frame.data(), 64, 48, &icon, 0);
  ASSERT_NE(icon.pixels, nullptr);
  EXPECT_EQ(icon.kind, 2);
  EXPECT_EQ(icon.width, 36);
  EXPECT_EQ(icon.height, 27);
  // The frame's fourth byte is 0, but the icon is expected to be opaque.
  EXPECT_TRUE(near(px(icon, 0, 0), 0xFFFF0000u));
  EXPECT_TRUE(near(px(icon, 35, 26), 0xFF0000FFu));
  const int64_t before = mem_total.load();
  img_thumb36x27(frame.data(), 64, 48, &icon, 1);
  // The icon already owns a pixel block, so an unchanged total shows that the second call released
  // or reused it instead of leaking it.
  EXPECT_EQ(mem_total.load(), before);
  EXPECT_TRUE(near(px(icon, 0, 0), 0xFF0000FFu));
  EXPECT_TRUE(near(px(icon, 17, 26), 0xFFFF0000u));
  // Row 13 stays in the middle; the flip exchanges rows j and 26 - j.
  image plain{};
  img_thumb36x27(frame.data(), 64, 48, &plain, 0);
  // Exact equality, not nearness: flipping must reorder finished rows without changing how any of
  // them was resampled.
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 36; ++x) ASSERT_EQ(px(icon, x, y), px(plain, x, 26 - y));
  // A one-pixel source and a missing one give a full icon, never a read past the block.
  const uint32_t one = 0x00123456u;
  img_thumb36x27(&one, 1, 1, &plain, 0);
  EXPECT_TRUE(near(px(plain, 35, 26), 0xFF123456u));
  std::vector<uint32_t> want(icon_pixels);
  // Without a flip the thumbnail must match the bilinear scaler's own output byte for byte.
  img_scale_bilinear_opaque(want.data(), 36, 27, frame.data(), 64, 48, 64);
  img_thumb36x27(frame.data(), 64, 48, &plain, 0);
  EXPECT_EQ(std::memcmp(plain.pixels, want.data(), want.size() * 4), 0);
  // The icon still holds the previous picture here, so reading 0 shows that a missing source
  // clears it, alpha included.
  img_thumb36x27(nullptr, 0, 0, &plain, 0);
  EXPECT_EQ(px(plain, 35, 26), 0u);
  img_free(&icon);
  img_free(&plain);
}

TEST(Rotozoom, CornersFollowTruncatedRotation) {
  struct row {
    int w, h, cx, cy;
    float zoom, angle;
    // Four x, y pairs in the order of the picture's top-left, top-right, bottom-left and
    // bottom-right. Without rotation the first is 320 - 100 / 2 = 270 and 240 - 50 / 2 = 215.
    int32_t xy[8];
  } rows[] = {
      {100, 50, 320, 240, 1.0f, 0.0f, {270, 215, 370, 215, 270, 265, 370, 265}},
      {100, 50, 320, 240, 0.0f, 0.7f, {320, 240, 320, 240, 320, 240, 320, 240}},
      // Clockwise on the screen; cos(float(pi / 2)) is a hair below 0, so -50 truncates to -49.
      {100, 50, 320, 240, 1.0f, static_cast<float>(M_PI / 2), {345, 191, 344, 290, 296, 190, 295, 289}},
      {101, 51, 320, 240, 1.5f, static_cast<float>(M_PI / 2), {357, 166, 356, 316, 282, 165, 281, 315}},
      {100, 50, 320, 240, 1.0f, static_cast<float>(M_PI), {369, 265, 270, 264, 370, 216, 271, 215}},
      {101, 51, 0, 0, 0.3f, -0.5f, {-16, 1, 9, -13, -9, 13, 16, -1}},
  };
  // Half sizes are truncated before and after zooming: height 51 halves to 25, and 25 * 1.5 = 37.5
  // becomes 37, so after a quarter turn the top-left corner has x = 320 + 37 = 357.
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " zoom " << r.zoom << " angle " << r.angle);
    int32_t xy[8];
    gfx_sprite_rotozoom_corners(r.w, r.h, r.cx, r.cy, r.zoom, r.angle, xy);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(xy[i], r.xy[i]) << i;
  }
  int32_t xy[8];
  // A zoom that is not a number and a huge angle have no meaningful corners, so the result is not
  // compared; the call just has to return.
  gfx_sprite_rotozoom_corners(100, 50, 10, 10, std::nanf(""), 1e30f, xy);
  gfx_sprite_rotozoom_corners(100, 50, 10, 10, 1e30f, 0.0f, xy);  // clamped, no overflow
}

TEST(Rotozoom, DrawsThePictureInsideItsCorners) {
  // The drawing is clipped to the global screen size, which therefore has to match the 640x480
  // frame allocated below.
  screen_size size(640, 480);
  // 100 x 50 in four quadrants; the fourth byte marks a texel.
  image img{};
  ASSERT_EQ(img_alloc32(&img, 100, 50), 1);
  // The fourth bytes 1 to 4 make each texel nonzero, so a drawn pixel can be told from the cleared
  // frame, and an exact match shows that texels are copied whole rather than blended.
  const uint32_t quad[4] = {0x01FF0000u, 0x0200FF00u, 0x030000FFu, 0x04FFFFFFu};
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      std::memcpy(img.pixels + (y * 100 + x) * 4, &quad[(y >= 25) * 2 + (x >= 50)], 4);
  std::vector<uint32_t> frame(640 * 480);

  gfx_sprite_rotozoom(frame.data(), 0, 320, 240, 1.0f, 0.0f, &img);
  int count = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t v = frame[y * 640 + x];
      if (!v) continue;
      ++count;
      ASSERT_TRUE(x >= 270 && x <= 370 && y >= 215 && y < 265) << x << "," << y;
      ASSERT_TRUE(v == quad[0] || v == quad[1] || v == quad[2] || v == quad[3]);
    }
  // The picture has 5000 texels; the lower bound of 4851 leaves room for one column and one row
  // lost at the edges.
  EXPECT_GE(count, 99 * 49);
  EXPECT_EQ(frame[220 * 640 + 275], quad[0]);
  EXPECT_EQ(frame[220 * 640 + 365], quad[1]);
  EXPECT_EQ(frame[260 * 640 + 275], quad[2]);
  EXPECT_EQ(frame[260 * 640 + 365], quad[3]);

  // A quarter turn clockwise: the picture's top-left quadrant lands at the upper right.
  std::fill(frame.begin(), frame.end(), 0u);
  gfx_sprite_rotozoom(frame.data(), 1, 320, 240, 1.0f, static_cast<float>(M_PI / 2), &img);
  // A point 40 left and 20 above the centre turns to 20 right and 40 above it, so the top-left
  // colour is looked up at x = 340, y = 200.
  EXPECT_EQ(frame[(240 - 40) * 640 + 320 + 20], quad[0]);
  EXPECT_EQ(frame[(240 + 40) * 640 + 320 - 20], quad[3]);

  // Zoom 0 puts every corner on the centre: nothing is drawn; nor for a picture without pixels.
  std::fill(frame.begin(), frame.end(), 0u);
  gfx_sprite_rotozoom(frame.data(), 2, 320, 240, 0.0f, 0.3f, &img);
  image empty{};
  gfx_sprite_rotozoom(frame.data(), 2, 320, 240, 1.0f, 0.3f, &empty);
  gfx_sprite_rotozoom(frame.data(), 42, 320, 240, 1.0f, 0.3f, &img);  // no such slot
  // One check covers the three calls above, since none of them may touch the cleared frame.
  for (uint32_t v : frame) ASSERT_EQ(v, 0u);

  // Far off the frame and huge: clipped, never written outside.
  gfx_sprite_rotozoom(frame.data(), 3, -5000, 100, 300.0f, 0.2f, &img);
  gfx_sprite_rotozoom(frame.data(), 3, 320, 240, 40.0f, 1.0f, &img);
  img_free(&img);
}
}  // namespace

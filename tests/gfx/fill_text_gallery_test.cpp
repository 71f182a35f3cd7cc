// Every fill, text, histogram and resampling routine of this group at the frame's edges and
// corners of a 1280 x 720 frame; the sanitizers watch every access.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/fontstrip.h"
#include "gfx/histogram.h"
#include "gfx/polyfill.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "tests/test_support.h"

TEST(FillTextGallery, EdgesAndCornersAt1280x720) {
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = 1280;
  screen_height = 720;
  if (!coltab) {
    testsup::ScratchDir dir;
    gfx_init();
  }
  const int W = 1280, H = 720;
  std::vector<uint32_t> frame(size_t(W) * H, 0x00204060u);
  const uint8_t rgb[3] = {200, 100, 50};

  // Font: 95 glyphs of width 3, height 4, all ink.
  std::vector<uint8_t> fpx(size_t(95 * 4) * 6, 255);
  for (int g = 0; g < 95; ++g) fpx[size_t(g) * 4 + 3] = 127;
  fpx[size_t(4) * 95 * 4] = 127;
  font_strip font{};
  font.kind = 1;
  font.width = 95 * 4;
  font.height = 6;
  font.pixels = fpx.data();

  const int xs[] = {-40, -3, 0, W / 2, W - 5, W - 1, W, W + 20};
  const int ys[] = {-40, -3, 0, H / 2, H - 5, H - 1, H, H + 20};
  int drawn = 0;
  for (int x : xs)
    for (int y : ys) {
      const float fx = float(x), fy = float(y);
      const poly_point quad[4] = {{fx - 10, fy - 7}, {fx + 30, fy - 2}, {fx + 25, fy + 33},
                                  {fx - 12, fy + 20}};
      for (uint8_t op : {uint8_t(255), uint8_t(128), uint8_t(0)})
        gfx_fill_polygon(frame.data(), rgb, quad, 4, op);
      gfx_text_font_strip(frame.data(), &font, x, y, "Edge~ \n corner", rgb);
      ++drawn;
    }
  EXPECT_EQ(drawn, 64);
  EXPECT_EQ(frame[0], 0x00C86432u);       // corner covered opaque, then blends at 128 and 0
  std::vector<int32_t> hist(768);
  gfx_histogram_rgb(hist.data(), frame.data());
  gfx_histogram_scale(hist.data(), 33);
  for (int v : hist) ASSERT_LE(v, 33);

  // Resamplers from the whole frame and from its corner pixels, into the frame itself.
  std::vector<uint32_t> copy(frame);
  std::vector<uint32_t> small(320 * 240);
  img_downscale_box4(small.data(), 320, 240, copy.data(), W, H, 0);
  img_downscale_box16(small.data(), 320, 240, copy.data(), W, H, 0);
  img_scale_bilinear_opaque(frame.data(), W, H, small.data(), 320, 240, 0);
  gfx_scale_bilinear_rgba(frame.data(), W, H, copy.data() + size_t(H - 1) * W + W - 1, 1, 1, 0, 0);
  gfx_scale_bilinear(frame.data() + W - 320, 320, H, small.data(), 320, 240, 0, W);
  std::vector<uint32_t> big(640 * 480);
  gfx_upscale2x_320x240_flip(big.data(), small.data());
  std::vector<uint8_t> plane(size_t(W) * H);
  gfx_fill8_full(plane.data(), W, H);
  gfx_downscale_box4_grey8(frame.data(), W, H, plane.data(), W, H);
  EXPECT_EQ(frame[size_t(H) * W - 1] & 0xFFFFFFu, 0xFFFFFFu);
  screen_width = old_w;
  screen_height = old_h;
}

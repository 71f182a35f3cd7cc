// The splash pass by its numbers: the folded sum, the masked strip, the overlay's two regions
// and the pass delay.
#include "app/splash.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/cfg.h"
#include "tests/test_support.h"

TEST(Splash, FoldedSum) {
  const int cases[][3] = {{0, 0, 0}, {100, 155, 255}, {200, 56, 255}, {200, 100, 211},
                          {255, 255, 1}, {128, 128, 255}, {129, 128, 254}};
  for (const auto& c : cases) EXPECT_EQ(splash_fold(c[0], c[1]), c[2]) << c[0] << "+" << c[1];
}

TEST(Splash, PassDelayFromLoaderPriority) {
  struct {
    const char* line;
    int32_t delay;
  } cases[] = {{nullptr, 26}, {"loader_priority=3", 76}, {"loader_priority=0", 1},
               {"loader_priority=50", 501}, {"loader_priority=-4", 1}};
  for (const auto& c : cases) {
    cfg_reset();
    if (c.line) cfg_add_line(c.line);
    EXPECT_EQ(splash_pass_delay(), c.delay) << (c.line ? c.line : "none");
  }
  cfg_reset();
}

// The block as the window shows it, top row first. The pass works on the block bottom row
// first, so its first 24,576 pixels, which get the splash again through the mask, are the
// bottom 64 rows on screen; the overlay saturates over the bottom 65 rows.
TEST(Splash, ComposeByRegion) {
  // Background 100 everywhere; overlay 90; splash B, G, R = 200, 50, 10 over the top half and
  // 100, 60, 20 over the bottom half; mask 64 over the top half and 128 over the bottom half.
  std::vector<uint8_t> background(splash_pixels * 3, 100), overlay(splash_pixels, 90);
  std::vector<uint32_t> picture(splash_pixels, 0xFF0A32C8u);
  std::vector<uint8_t> mask(splash_pixels, 64), block(splash_pixels * 3, 0);
  for (int i = splash_pixels / 2; i < splash_pixels; ++i) {
    picture[static_cast<size_t>(i)] = 0xFF143C64u;
    mask[static_cast<size_t>(i)] = 128;
  }
  splash_compose(background.data(), picture.data(), mask.data(), overlay.data(), block.data());
  // Rows 64..191 of the overlay are cleared by every pass.
  EXPECT_EQ(overlay[64 * splash_width], 0);
  EXPECT_EQ(overlay[192 * splash_width - 1], 0);
  EXPECT_EQ(overlay[63 * splash_width], 90);
  EXPECT_EQ(overlay[192 * splash_width], 90);
  struct {
    int row;
    uint8_t b, g, r;
  } cases[] = {
      // top: the splash folded, no strip, the overlay folded
      // B: 100 + 200 = 300 -> 211, + 90 = 301 -> 210; G: 150, 240; R: 110, 200
      {0, 210, 240, 200},
      {63, 210, 240, 200},
      // overlay cleared, no strip: B 211, G 150, R 110
      {64, 211, 150, 110},
      {127, 211, 150, 110},
      // the bottom half's splash: B 100 + 100 = 200, G 160, R 120
      {128, 200, 160, 120},
      {191, 200, 160, 120},  // the first saturating row, its overlay cleared
      // bottom 64 rows: the strip, s x 128 / 256 folded on (B + 50 = 250, G + 30 = 190,
      // R + 10 = 130), then the overlay added saturating: 340 -> 255, 280 -> 255, 220
      {192, 255, 255, 220},
      {255, 255, 255, 220},
  };
  for (const auto& c : cases)
    for (int x : {0, 200, 383}) {
      const uint8_t* p = &block[(c.row * splash_width + x) * 3];
      EXPECT_EQ(p[0], c.b) << "row " << c.row;
      EXPECT_EQ(p[1], c.g) << "row " << c.row;
      EXPECT_EQ(p[2], c.r) << "row " << c.row;
    }
}

// The generated pictures as an independent reader sees them.
TEST(Splash, GeneratedPicturesHaveTheirSizeAndDepth) {
  int st = -1;
  testsup::run_command("command -v identify >/dev/null 2>&1", &st);
  if (st != 0) GTEST_SKIP() << "no ImageMagick";
  const std::string dir = testsup::build_dir() + "/data_gen/pack/sormandelix/";
  const std::string out = testsup::run_command(
      "identify -format '%w %h %[channels]\\n' '" + dir + "splash.tga' '" + dir + "splash_mask.tga'", &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(out, "384 256 srgba\n384 256 gray\n");
}

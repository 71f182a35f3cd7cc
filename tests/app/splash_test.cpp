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

TEST(Splash, ComposeByRegion) {
  // Background 100 everywhere; splash B, G, R = 200, 50, 10; mask 128; overlay 90.
  std::vector<uint8_t> background(splash_pixels * 3, 100), overlay(splash_pixels, 90);
  std::vector<uint32_t> picture(splash_pixels, 0xFF0A32C8u);
  std::vector<uint8_t> mask(splash_pixels, 128), block(splash_pixels * 3, 0);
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
      // strip: fold(100 + s) then fold(+ s x 128 / 256), then the overlay folded
      // B: 300 -> 211, 211 + 100 = 311 -> 200, 200 + 90 = 290 -> 221
      // G: 150, 150 + 25 = 175, 175 + 90 = 265 -> 246
      // R: 110, 110 + 5 = 115, 115 + 90 = 205
      {0, 221, 246, 205},
      {63, 221, 246, 205},
      // middle: no strip, overlay cleared
      {64, 211, 150, 110},
      {191, 211, 150, 110},
      // bottom 65 rows: overlay added saturating
      {192, 255, 240, 200},
      {255, 255, 240, 200},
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

// LUMA BLUR and EMBOSS BLUR, whose rows go in bands over the render threads with no row left,
// on every stage with the rows on render workers: clean under ThreadSanitizer and the same
// frames in two runs.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_threads_fixture.h"

namespace {
void bands_pattern(int32_t row, uint32_t* frame) {
  const int32_t t = eng_time_ms;
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * screen_width + x] =
          static_cast<uint32_t>((x * 7 + t / 3 + row * 40) & 255) | static_cast<uint32_t>((y * 5 ^ x) & 255) << 8 |
          static_cast<uint32_t>((x ^ (y + t / 30 + row)) & 255) << 16;
}

class PeBandsThreads : public PeThreadsFixture {};

TEST_F(PeBandsThreads, LumaAndEmbossBlurOnEveryStageAcrossWorkersRepeat) {
  auto setup = [] {
    for (int s = 0; s < 4; ++s) {
      pe_settings* b = stage(s);
      b->luma_blur = 1;
      b->luma_blur_size = 60 + 60 * s;
      b->luma_blur_type = static_cast<uint8_t>(s);
      b->emboss_blur = static_cast<uint8_t>(s & 1);
      b->emboss_blur_size = 200;
    }
    chain_into(1, 2);
  };
  const auto a = run(320, 240, bands_pattern, setup, 40);
  ASSERT_EQ(a.size(), 40u);
  EXPECT_EQ(eng_render_mode, 4);
  EXPECT_NE(a[0], a[1]);
  EXPECT_EQ(a, run(320, 240, bands_pattern, setup, 40));
}
}  // namespace

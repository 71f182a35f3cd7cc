// GAUSIAN and FEEDBACK on every stage, rows 0 and 1 chained into stage 2, the
// rows on render workers: clean under ThreadSanitizer and the same frames in two runs.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_threads_fixture.h"

namespace {
void pattern(int32_t row, uint32_t* frame) {
  const int32_t t = eng_time_ms;
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * screen_width + x] =
          static_cast<uint32_t>((x * 5 + t + row * 30) & 255) | static_cast<uint32_t>((y * 3 + row * 50) & 255) << 8 |
          static_cast<uint32_t>((x ^ (y + t / 40)) & 255) << 16;
}

class PeBlurThreads : public PeThreadsFixture {};

TEST_F(PeBlurThreads, GausianAndFeedbackOnEveryStageAcrossWorkersRepeat) {
  expect_same_frames_twice(160, 120, pattern, [] {
    for (int s = 0; s < 4; ++s) {
      pe_settings* b = stage(s);
      b->gausian = 1;
      b->gausian_size = 7 + 4 * s;
      b->gausian_type = 2;
      b->feedback = 1;
      b->feedback_level = 100 + 30 * s;
    }
    chain_into(0, 2);
    chain_into(1, 2);
  });
}
}  // namespace

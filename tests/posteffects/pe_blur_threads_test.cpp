// GAUSIAN and FEEDBACK on every stage, rows 0 and 1 chained into stage 2, the
// rows on render workers: clean under ThreadSanitizer and the same frames in two runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
void pattern(int32_t row, uint32_t* frame) {
  const int32_t t = eng_time_ms;
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * screen_width + x] =
          static_cast<uint32_t>((x * 5 + t + row * 30) & 255) | static_cast<uint32_t>((y * 3 + row * 50) & 255) << 8 |
          static_cast<uint32_t>((x ^ (y + t / 40)) & 255) << 16;
}

uint64_t fnv(const void* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

class PeBlurThreads : public ::testing::Test {
 protected:
  void SetUp() override { std::memcpy(saved_, pe_effects, sizeof saved_); }
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
    std::memcpy(pe_effects, saved_, sizeof saved_);
  }
  std::vector<uint64_t> run() {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini",
                        "fps25\nfps_video=25\nnosound\ntimeline_play\nres_x=320\nres_y=240\nrender_mth=4\n");
    src_set_test_render(pattern);
    std::vector<uint64_t> hashes;
    if (eng_run_start(eng_run_options{}) != 1) return hashes;
    for (int s = 0; s < 4; ++s) {
      auto* b = reinterpret_cast<pe_settings*>(stage_blocks[s]);
      b->gausian = 1;
      b->gausian_size = 7 + 4 * s;
      b->gausian_type = 2;
      b->feedback = 1;
      b->feedback_level = 100 + 30 * s;
      if (s < 2) {
        b->plusfx = 1;
        b->plusfx_pos = 2;
      }
    }
    const size_t n = static_cast<size_t>(screen_width) * screen_height * 4;
    for (int f = 0; f < 300; ++f) {
      if (eng_run_frames(1) != 1) break;
      hashes.push_back(fnv(frame_pool.frame_output, n));
    }
    eng_shutdown();
    return hashes;
  }
  pe_effect saved_[pe_effect_count];
};

TEST_F(PeBlurThreads, GausianAndFeedbackOnEveryStageAcrossWorkersRepeat) {
  const auto a = run();
  ASSERT_EQ(a.size(), 300u);
  EXPECT_EQ(eng_render_mode, 4);
  EXPECT_NE(a[0], a[1]);
  const auto b = run();
  EXPECT_EQ(a, b);
}
}  // namespace

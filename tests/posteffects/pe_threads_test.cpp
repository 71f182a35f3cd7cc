// Chains across render workers: rows 0 and 1 chained into stage 2 while row 2 renders on its
// own worker, every stage exchanging its work frames and writing its feedback frame, the
// mixer's gaussian blur on stage 0's work frame. Clean under ThreadSanitizer and the same
// frames in two runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/str.h"
#include "mixer/mixer_state.h"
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
          static_cast<uint32_t>((x * 3 + t + row * 40) & 255) | static_cast<uint32_t>((y + row * 70) & 255) << 8 |
          static_cast<uint32_t>((x ^ y ^ (t / 40)) & 255) << 16;
}

// Writes a stage-marked copy into the work frame, takes it as the frame and hands the old
// frame on to the second work frame; keeps the result in the stage's feedback frame.
void exchanging(source_ctx* ctx) {
  const int32_t s = ctx->row;
  uint32_t*& w1 = pe_work_frame(s);
  uint32_t*& w2 = pe_work_frame2(s);
  if (!w1 || !w2 || !pe_feedback_buf[s]) return;
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  const uint32_t* in = *ctx->frame;
  for (size_t i = 0; i < n; ++i) w1[i] = (in[i] + static_cast<uint32_t>(s + 1) * 0x010203u) ^ pe_feedback_buf[s][i] >> 4;
  mem_swap_ptr(*ctx->frame, w1);
  mem_swap_ptr(w1, w2);
  std::memcpy(pe_feedback_buf[s], *ctx->frame, n * 4);
}
bool always(const pe_settings*) { return true; }

uint64_t fnv(const void* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

class PeChainThreads : public ::testing::Test {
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
                        "fps25\nfps_video=25\nnosound\ntimeline_play\nres_x=160\nres_y=120\nrender_mth=4\n");
    src_set_test_render(pattern);
    std::vector<uint64_t> hashes;
    if (eng_run_start(eng_run_options{}) != 1) return hashes;
    for (int s = 0; s < 4; ++s) {
      auto* b = reinterpret_cast<pe_settings*>(stage_blocks[s]);
      if (s < 2) {
        b->plusfx = 1;
        b->plusfx_pos = 2;
      }
    }
    pe_effects[0] = {"EXCHANGE", "exchange", exchanging, always};
    mix_state.blur = 20;
    str_copy(mix_state.blur_method, "gausian");
    mix_state.cross_fade = 100;
    mix_state.cross_fade2 = 60;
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

TEST_F(PeChainThreads, ChainedStagesAcrossWorkersRepeat) {
  const auto a = run();
  ASSERT_EQ(a.size(), 300u);
  EXPECT_EQ(eng_render_mode, 4);
  EXPECT_NE(a[0], a[1]);
  const auto b = run();
  EXPECT_EQ(a, b);
}
}  // namespace

// Chains across render workers: rows 0 and 1 chained into stage 2 while row 2 renders on its
// own worker, every stage exchanging its work frames and writing its feedback frame, the
// mixer's gaussian blur on stage 0's work frame. Clean under ThreadSanitizer and the same
// frames in two runs.
#include <gtest/gtest.h>

#include <cstring>

#include "core/clock.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/pe_kernels.h"
#include "mixer/mixer_state.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_threads_fixture.h"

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
  if (!w1 || !w2 || !pe_stage_frame(pe_feedback_buf[s])) return;
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  const uint32_t* in = *ctx->frame;
  for (size_t i = 0; i < n; ++i) w1[i] = (in[i] + static_cast<uint32_t>(s + 1) * 0x010203u) ^ pe_feedback_buf[s][i] >> 4;
  mem_swap_ptr(*ctx->frame, w1);
  mem_swap_ptr(w1, w2);
  std::memcpy(pe_feedback_buf[s], *ctx->frame, n * 4);
}
bool always(const pe_settings*) { return true; }

class PeChainThreads : public PeThreadsFixture {};

TEST_F(PeChainThreads, ChainedStagesAcrossWorkersRepeat) {
  expect_same_frames_twice(160, 120, pattern, [] {
    chain_into(0, 2);
    chain_into(1, 2);
    pe_effects[0] = {"EXCHANGE", "exchange", exchanging, always};
    mix_state.blur = 20;
    str_copy(mix_state.blur_method, "gausian");
    mix_state.cross_fade = 100;
    mix_state.cross_fade2 = 60;
  });
}
}  // namespace

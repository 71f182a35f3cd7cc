// VECTORIZE, EMBOSS and MOSAIC 8/16 on stages 0, 1 and 3 with the rows on render workers and row 0
// chained into stage 1: every stage builds its own mesh at once, clean under ThreadSanitizer,
// and the meshes are not black.
#include <gtest/gtest.h>

#include <atomic>

#include "core/clock.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_threads_fixture.h"

namespace {
void pattern(int32_t row, uint32_t* frame) {
  const int32_t t = eng_time_ms;
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[static_cast<size_t>(y) * screen_width + x] =
          static_cast<uint32_t>(((x / 20) * 40 + t / 8 + row * 30) & 255) |
          static_cast<uint32_t>(((y / 16) * 50 + row * 50) & 255) << 8 | static_cast<uint32_t>(((x + y) / 24 * 60) & 255) << 16;
}

constexpr int kFrames = 60;

std::atomic<int64_t> lit[4];
std::atomic<int32_t> calls[4];

// VECTORIZE as the table has it, then a count of the mesh's lit pixels for its stage.
void counted_vectorize(source_ctx* ctx) {
  pe_vectorize_process(ctx);
  const int32_t s = ctx->row;
  int64_t n = 0;
  const uint32_t* f = *ctx->frame;
  for (int64_t i = 0; i < static_cast<int64_t>(screen_width) * screen_height; ++i) n += (f[i] & 0xFFFFFFu) != 0;
  lit[s] += n;
  ++calls[s];
}

class PeMeshThreads : public PeThreadsFixture {
 protected:
  void SetUp() override {
    PeThreadsFixture::SetUp();
    for (int s = 0; s < 4; ++s) lit[s] = 0, calls[s] = 0;
  }
};

TEST_F(PeMeshThreads, VectorizeOnThreeStagesAcrossWorkers) {
  testsup::ScratchDir dir;
  prepare(320, 240, pattern);
  ASSERT_EQ(open_pack(), 0);  // the light picture
  for (auto& e : pe_effects)
    if (e.process == pe_vectorize_process) e.process = counted_vectorize;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(pe_emboss_light.kind, 1);  // EMBOSS runs, not skipped
  const int stages[3] = {0, 1, 3};
  for (int k = 0; k < 3; ++k) {
    pe_settings* b = stage(stages[k]);
    b->vectorize = 1;
    b->vectorize_level = 200 + 400 * k;
    b->vectorize_type = k == 1 ? 0 : 1;
    b->mosaic816 = 1;
    b->mosaic816_type = static_cast<uint8_t>(1 + k);
    b->emboss = 1;
    b->emboss_type = static_cast<uint8_t>(k);
    b->emboss_level = 40 + 40 * k;
  }
  chain_into(0, 1);
  for (int f = 0; f < kFrames; ++f) ASSERT_EQ(eng_run_frames(1), 1);
  eng_shutdown();
  EXPECT_EQ(eng_render_mode, 4);
  for (int s : stages) {
    EXPECT_GE(calls[s].load(), kFrames) << s;
    EXPECT_GT(lit[s].load(), int64_t{calls[s].load()} * 320 * 240 / 100) << s;  // more than 1 % lit
  }
  EXPECT_GE(calls[1].load(), 2 * kFrames);  // its own row and row 0's chained pass
}
}  // namespace

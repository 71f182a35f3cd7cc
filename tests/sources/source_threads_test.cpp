// Rows rendered on the engine thread and the render workers at once, with post-effect stages
// that chain into each other's rows.
#include <gtest/gtest.h>

#include <string>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "mixer/mixer.h"
#include "tests/sources/source_test_sources.h"
#include "tests/test_support.h"

namespace {
TEST(SourceThreads, ChainedRowsInRenderModeFour) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=64\nres_y=48\n"
                                         "render_mth=4\nsource_paint\n");
  srctest::TestSources sources;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  for (int r = 0; r < 4; ++r) ASSERT_EQ(src_row_load(r, srctest::paint_index), 1);
  // Stage 0 chains into stage 1 and stage 1 into stage 0: each runs on both rows' threads.
  for (int s = 0; s < 4; ++s) {
    stage_blocks[s][0] = static_cast<uint8_t>(0x20 + s);
    stage_blocks[s][1] = 0xFF;
  }
  stage_blocks[0][1] = 1;
  stage_blocks[1][1] = 0;
  ASSERT_EQ(eng_run_frames(30), 30);
  const uint32_t* row0 = channel_buffers[0][0];
  const uint32_t* row1 = channel_buffers[1][0];
  const uint32_t* row2 = channel_buffers[2][0];
  EXPECT_EQ(row0[0], 0xAA000020u);
  EXPECT_EQ(row0[1], 0xAA000021u);
  EXPECT_EQ(row0[2], 0x00102030u);
  EXPECT_EQ(row1[0], 0xAA000020u);
  EXPECT_EQ(row1[1], 0xAA000021u);
  EXPECT_EQ(row1[2], 0x00102031u);
  EXPECT_EQ(row2[1], 0x00102032u);  // an unchained stage marks its own pixel only
  EXPECT_EQ(row2[2], 0xAA000022u);
  eng_shutdown();
}
}  // namespace

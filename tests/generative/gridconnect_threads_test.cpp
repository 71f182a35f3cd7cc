// Gridconnect in two rows on the render workers (render mode 4): the rows take their turns on
// the one mesh and set of layers.
#include <gtest/gtest.h>

#include <cstring>

#include "app/eng_run.h"
#include "app/engine.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/source_fixture.h"

namespace {
TEST(GridconnectThreads, TwoRowsInRenderModeFour) {
  testsup::SourceRun run;
  testsup::source_run_options o;
  o.width = 160, o.height = 120, o.render_mode = 4;
  ASSERT_TRUE(run.start("gridconnect", 0, o));
  ASSERT_EQ(eng_render_mode, 4);
  ASSERT_EQ(src_row_load(2, src_registry_find("gridconnect")), 1);
  EXPECT_EQ(run.frames(30), 30);
  // Both rows were reset on the same frame and the picture depends on the clock alone.
  EXPECT_EQ(std::memcmp(mix_row_buffer(0), mix_row_buffer(2), sizeof(uint32_t) * 160 * 120), 0);
  src_row_close(2);
  src_row_close(0);
}
}  // namespace

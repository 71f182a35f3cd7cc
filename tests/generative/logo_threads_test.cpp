// The logo sources in two rows on the render workers (render mode 4): the particle source's
// rows take their turns on the one canvas and set of pieces, the client logo keeps its
// per-frame particle fields per row.
#include <gtest/gtest.h>

#include <cstring>

#include "app/eng_run.h"
#include "app/engine.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/source_fixture.h"

namespace {
void two_rows(const char* name) {
  testsup::SourceRun run;
  testsup::source_run_options o;
  o.width = 160, o.height = 120, o.render_mode = 4;
  ASSERT_TRUE(run.start(name, 0, o));
  ASSERT_EQ(eng_render_mode, 4);
  ASSERT_EQ(src_row_load(2, src_registry_find(name)), 1);
  EXPECT_EQ(run.frames(30), 30);
  // Both rows were reset on the same frame and nothing in these frames depends on the row.
  EXPECT_EQ(std::memcmp(mix_row_buffer(0), mix_row_buffer(2), sizeof(uint32_t) * 160 * 120), 0);
  src_row_close(2);
  src_row_close(0);
}

TEST(LogoThreads, ParticlesTwoRowsInRenderModeFour) { two_rows("particles"); }
TEST(LogoThreads, KiwologoTwoRowsInRenderModeFour) { two_rows("kiwologo"); }
}  // namespace

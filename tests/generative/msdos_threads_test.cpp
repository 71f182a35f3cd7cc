// The "ms-dos" source in two rows on the render workers (render mode 4): the rows take their
// turns on the one machine, so both run their batches every frame without a race.
#include <gtest/gtest.h>

#include <string>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/mem.h"
#include "sources/generative/generative.h"
#include "sources/host/source_host.h"
#include "tests/generative/msdos_rig.h"

namespace {
TEST(MsdosThreads, TwoRowsInRenderModeFour) {
  testsup::ScratchDir dir;
  msdostest::link_files();
  std::memset(&msdos_machine, 0, sizeof msdos_machine);
  testsup::write_file("sormandelix.ini", "nosound\nfps25\nres_x=160\nres_y=120\nrender_mth=4\nsource_ms-dos\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("ms-dos");
  ASSERT_EQ(src_row_load(0, idx), 1);
  ASSERT_EQ(src_row_load(2, idx), 1);
  EXPECT_EQ(eng_run_frames(30), 30);
  // Two batches a frame: the BIOS is well past its banner and waits at its prompt.
  EXPECT_NE(msdostest::page_text().find("SORM>"), std::string::npos) << msdostest::page_text();
  src_row_close(2);
  EXPECT_EQ(msdos_key_hold.load(), 0);
  src_row_close(0);
  eng_shutdown();
}
}  // namespace

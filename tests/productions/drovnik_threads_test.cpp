// drovnik in two rows under the render workers (render mode 4): the rows share the records,
// so they render one after another in row order, both drawing every frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/eng_run.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
TEST(DrovnikThreads, TwoRowsInRenderModeFourRenderInTurn) {
  testsup::ScratchDir dir;
  ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  testsup::write_file("sormandelix.ini",
                      "nosound\nfps50\nres_x=160\nres_y=120\nrender_mth=4\nsource_drovnik\n");
  int64_t lit[2] = {0, 0};
  int frames = 0;
  if (eng_run_start(eng_run_options{.light = 1}) == 1) {
    const int32_t entry = src_registry_find("drovnik");
    // Scene 4 reads row 1's frame for its overlay while row 1 shows scene 3.
    const char* scenes[2] = {"scene,4", "scene,3"};
    for (int r = 0; r < 2; ++r) {
      ASSERT_EQ(src_row_load(r, entry), 1);
      source_ctx c{};
      c.line = scenes[r];
      src_row_send(r, SRC_MSG_LOAD_LINE, &c);
    }
    for (int k = 0; k < 30; ++k) {
      if (eng_run_frames(1) != 1) break;
      ++frames;
      for (int r = 0; r < 2; ++r) {
        const uint32_t* f = mix_row_buffer(r);
        for (int i = 0; i < 160 * 120; ++i) lit[r] += (f[i] & 0xFFFFFF) != 0;
      }
    }
  }
  eng_shutdown();
  pack_close();
  EXPECT_EQ(frames, 30);
  EXPECT_GT(lit[0], 1000);
  EXPECT_GT(lit[1], 1000);
}
}  // namespace

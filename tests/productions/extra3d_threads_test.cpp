// extra3d in two rows under the render workers (render mode 4): the rows share the meshes, the
// draw context and the hit times, so they render one after another in row order; two runs give
// the same frames.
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
std::vector<uint32_t> extra3d_two_rows_run() {
  std::vector<uint32_t> seen;
  testsup::ScratchDir dir;
  if (pack_open(SORM_BUILD_DIR "/sormandelix.dat") != 0) return seen;
  testsup::write_file("sormandelix.ini",
                      "nosound\nfps25\nres_x=160\nres_y=120\nrender_mth=4\nsource_extra3d\n");
  if (eng_run_start(eng_run_options{.light = 1}) == 1) {
    const int32_t entry = src_registry_find("extra3d");
    const char* types[2] = {"type,4", "type,2"};
    for (int r = 0; r < 2; ++r) {
      if (src_row_load(r, entry) != 1) break;
      source_ctx c{};
      c.line = types[r];
      src_row_send(r, SRC_MSG_LOAD_LINE, &c);
    }
    for (int k = 0; k < 30; ++k) {
      if (eng_run_frames(1) != 1) break;
      for (int r = 0; r < 2; ++r) {
        const uint32_t* f = mix_row_buffer(r);
        seen.insert(seen.end(), f, f + 160 * 120);
      }
    }
  }
  eng_shutdown();
  pack_close();
  return seen;
}

TEST(Extra3dThreads, TwoRowsInRenderModeFourRenderInTurn) {
  const std::vector<uint32_t> a = extra3d_two_rows_run();
  ASSERT_EQ(a.size(), size_t{30} * 2 * 160 * 120);
  int64_t lit = 0;
  for (uint32_t p : a) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(extra3d_two_rows_run(), a);
}
}  // namespace

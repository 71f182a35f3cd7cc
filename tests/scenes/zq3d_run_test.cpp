// The 3D viewer in driven engine runs with the demo data's model list: row 0 headless with
// textures, outlines and dots, and four rows on the render workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine.h"
#include "app/eng_run.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/test_support.h"

namespace {
void send_lines(int32_t row, const std::vector<const char*>& lines) {
  for (const char* l : lines) {
    source_ctx ctx{};
    ctx.line = l;
    src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
  }
}

bool start_run(const std::string& extra) {
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  if (pack_open(pack.c_str()) != 0) return false;
  testsup::write_file("sormandelix.ini", "nosound\nfps25\n" + extra + "source_zq-3d\n");
  return eng_run_start(eng_run_options{.light = 1}) == 1;
}

const std::vector<const char*> show_lines = {
    "model,3dview/cube.3d", "pos_z,20000", "hor_s,10", "hor_e,5000", "rot_yadd,3000",
    "rot_xadd,5000", "model_tmap,1", "model_txt,0", "model_dots,1", "model_on,1",
    "model2,3dview/sphere.3d", "model2_on,1", "pos_x2,-2000", "pos_z2,30000", "hor_e2,5000",
    "fft_distort,1", "obj_morph,1", "fft2_distort,1", "merge_on,1", "merge_dots,1"};
}  // namespace

TEST(Zq3dRun, RowZeroShowsChangingFrames) {
  testsup::ScratchDir dir;
  ASSERT_TRUE(start_run("res_x=320\nres_y=180\n"));
  EXPECT_GE(zq3d_model_count, 8);
  const int32_t idx = src_registry_find("zq-3d");
  ASSERT_GE(idx, 0);
  ASSERT_EQ(src_row_load(0, idx), 1);
  send_lines(0, show_lines);
  std::vector<uint32_t> last;
  int changed = 0, lit_frames = 0;
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint32_t* f = mix_row_buffer(0);
    ASSERT_NE(f, nullptr);
    std::vector<uint32_t> now(f, f + 320 * 180);
    int lit = 0;
    for (uint32_t p : now) lit += (p & 0xFFFFFF) != 0;
    lit_frames += lit > 100;
    if (!last.empty() && now != last) ++changed;
    last.swap(now);
  }
  EXPECT_EQ(lit_frames, 30);
  EXPECT_GE(changed, 25);
  eng_shutdown();
  pack_close();
}

TEST(Zq3dThreads, FourRowsInRenderModeFour) {
  testsup::ScratchDir dir;
  ASSERT_TRUE(start_run("res_x=320\nres_y=240\nrender_mth=4\n"));
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("zq-3d");
  for (int32_t row = 0; row < 4; ++row) {
    ASSERT_EQ(src_row_load(row, idx), 1);
    send_lines(row, show_lines);
  }
  // Rows 1 and 2 play the sphere's sequence on the same clock; row 3 textures with row 0.
  send_lines(1, {"model,3dview/sphere.3d", "model_dots,1", "model_txt,-1"});
  send_lines(2, {"model,3dview/torus.3d", "new_interpol", "keep_bg,1", "levels,200"});
  send_lines(3, {"model_txt,-1", "model_flat,1"});
  EXPECT_EQ(eng_run_frames(20), 20);
  eng_shutdown();
  pack_close();
}

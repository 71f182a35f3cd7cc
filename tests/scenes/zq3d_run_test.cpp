// The 3D viewer in driven engine runs with the demo data's model list: row 0 headless with
// textures, outlines and dots, and four rows on the render workers; a row's passes in bands
// of rows taken by the pass's idle threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/engine.h"
#include "app/eng_run.h"
#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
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

// Inside a rows' pass whose other three threads have no row left, the textured, filled and
// outlined passes are drawn in bands of rows those threads take: the frames equal the ones
// drawn alone, effects and stepped outlines included.
TEST(Zq3dBands, PassOfFourThreadsDrawsTheFramesOfOne) {
  testsup::ScratchDir dir;
  const std::string pack = testsup::build_dir() + "/sormandelix.dat";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  const int32_t old_w = screen_width, old_h = screen_height, old_t = eng_time_ms;
  screen_width = 157;
  screen_height = 95;
  if (!coltab) gfx_init();
  image tex{};
  ASSERT_EQ(img_alloc32(&tex, 45, 31), 1);
  auto* t = reinterpret_cast<uint32_t*>(tex.pixels);
  for (uint32_t i = 0; i < 45 * 31; ++i) t[i] = i * 2654435761u;
  imgcache_add(&tex, "zq3d_bands", "test");
  source_ctx c{};
  c.name = "zq-3d";
  zq3d_proc(SRC_MSG_INIT, &c);
  zq3d_proc(SRC_MSG_POOL_READY, &c);
  ASSERT_GE(zq3d_texture_count, 1);
  const std::vector<std::vector<const char*>> settings = {
      {"model_tmap,1", "model_flat,1", "model_flat_level,200", "model_on,1"},
      {"model_flat,1", "model_line,3", "model_alfa,150"},
      {"model_tmap,1", "render_effect,4", "render_effect_level,90", "model_on,1", "model_line,2"},
      {"model_tmap,1", "model_on,1", "render_effect,3", "render_effect_level,40"},
      // The distortion and the twist move the vertices in bands too; the dots follow them.
      {"model_tmap,1", "model_flat,1", "model_dots,1", "model_dots_alfa,200", "fft_distort,1", "distort_level,1",
       "distort_component,7", "distort_dir,5", "obj_morph,1", "obj_morph_level,128", "obj_morph_speed,100"},
  };
  float spectrum_kept[sound_spectrum_size];
  std::memcpy(spectrum_kept, sound_spectrum, sizeof spectrum_kept);
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = static_cast<float>((i * 37) % 101) / 100.0f;
  std::vector<uint32_t> frame(static_cast<size_t>(157) * 96);
  for (const auto& setting : settings) {
    zq3d_proc(SRC_MSG_RESET, &c);
    zq3d_params p = *zq3d_live_block();
    uint32_t* fp = frame.data();
    source_ctx r{};
    r.name = "zq-3d";
    r.params = &p;
    r.frame = &fp;
    for (const char* l : {"model,3dview/sphere.3d", "pos_z,3000", "hor_s,10", "hor_e,5000", "rot_yadd,3000",
                          "rot_xadd,5000", "model_txt,0"}) {
      r.line = l;
      zq3d_proc(SRC_MSG_LOAD_LINE, &r);
    }
    for (const char* l : setting) {
      r.line = l;
      zq3d_proc(SRC_MSG_LOAD_LINE, &r);
    }
    r.line = nullptr;
    for (const int32_t at : {0, 12, 25}) {
      eng_time_ms = at;
      const zq3d_params start = p;
      std::fill(frame.begin(), frame.end(), 0u);
      zq3d_proc(SRC_MSG_RENDER, &r);
      const std::vector<uint32_t> alone = frame;
      int64_t lit = 0;
      for (uint32_t px : alone) lit += (px & 0xFFFFFF) != 0;
      EXPECT_GT(lit, 2000) << setting[0] << " at " << at;
      // Another moment first, so no vertex of the working copy is left as the frame wants it.
      eng_time_ms = at + 30;
      zq3d_proc(SRC_MSG_RENDER, &r);
      eng_time_ms = at;
      p = start;
      std::fill(frame.begin(), frame.end(), 0u);
      row_bands_open(4);
      std::thread helpers[3];
      for (auto& h : helpers) h = std::thread(row_bands_help);
      EXPECT_TRUE(row_bands_shared());
      zq3d_proc(SRC_MSG_RENDER, &r);
      row_bands_help();
      for (auto& h : helpers) h.join();
      ASSERT_EQ(frame, alone) << setting[0] << " at " << at;
    }
  }
  std::memcpy(sound_spectrum, spectrum_kept, sizeof spectrum_kept);
  zq3d_list_release();
  imgcache_clear();
  img_free(&tex);
  pack_close();
  screen_width = old_w;
  screen_height = old_h;
  eng_time_ms = old_t;
}

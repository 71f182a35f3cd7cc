// The demo source in engine runs: the start-up lines of the part, and rows 0 and 1 showing
// row 0's previous picture with map 1 its mask, alike in every render mode.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/scale.h"
#include "mixer/mix_frame.h"
#include "mixer/xfade/fader_maps.h"
#include "platform/plat_gl.h"
#include "scene/asd.h"
#include "scene/scene.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
bool gl_refused(int mark) { return testsup::log_has_since(mark, "> glshaders < error - disabled"); }

int bang_lines_since(int mark) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("!!") != std::string::npos) ++n;
  return n;
}

void send_line(int32_t row, const char* text) {
  source_ctx ctx{};
  ctx.line = text;
  src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
}

uint64_t hash(const void* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
}  // namespace

TEST(AsdRun, StartUpPrintsTheDemoLinesInOrder) {
  testsup::ScratchDir dir;
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=90\nsource_asd\n");
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  const int mark = log_count();
  testing::internal::CaptureStdout();
  const int started = eng_run_start(eng_run_options{.light = 1});
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(started, 1);
  if (gl_refused(mark)) {
    // No context: one line says the part is missing, and frames go on.
    EXPECT_EQ(bang_lines_since(mark), 1);
    EXPECT_EQ(scene_part_ready(), 0);
  } else {
    const char* order[] = {"dat/demos/marvolen/v_marvolen.cpp\n", "dat/demos/marvolen/f_marvolen.cpp\n",
                           "dat/demos/marvolen/v_marvolen2.cpp\n", "dat/demos/marvolen/f_marvolen2.cpp\n",
                           "Obj Load: dat/demos/marvolen/spikes.obj\n",
                           "Obj Load: dat/demos/marvolen/plek.obj\n"};
    size_t at = 0;
    for (const char* l : order) {
      const size_t found = out.find(l, at);
      ASSERT_NE(found, std::string::npos) << l << " in\n" << out;
      at = found + 1;
    }
    EXPECT_EQ(bang_lines_since(mark), 0);
    EXPECT_EQ(scene_part_ready(), 1);
  }
  EXPECT_EQ(eng_run_frames(3), 3);
  eng_shutdown();
  // The part goes with the run.
  EXPECT_EQ(scene_part_ready(), 0);
  pack_close();
}

// A refused context: no part, asd black and map 1 as loaded.
TEST(AsdRun, RefusedContextLeavesAsdBlackAndMapOne) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=64\nres_y=48\nrender_mth=0\nsource_asd\n");
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  plat_gl_fail_next = 1;
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_EQ(bang_lines_since(mark), 1);
  ASSERT_GE(fader_map_count, 2);
  const std::vector<uint8_t> map1(fader_maps[1].picture.pixels, fader_maps[1].picture.pixels + 64 * 48);
  const int32_t idx = src_registry_find("asd");
  ASSERT_EQ(idx, 55);
  ASSERT_EQ(src_row_load(0, idx), 1);
  ASSERT_EQ(eng_run_frames(4), 4);
  const uint32_t* row0 = mix_row_buffer(0);
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(row0[i], 0u) << i;
  EXPECT_EQ(std::memcmp(map1.data(), fader_maps[1].picture.pixels, map1.size()), 0);
  eng_shutdown();
  pack_close();
}

namespace {
struct mode_run {
  std::vector<uint64_t> outputs;
  bool gl = false;
};

// 24 frames at 160 x 90 with asd in rows 0 and 1, the scene stepping 0..7 every 3 frames.
// Every frame: both rows show what row 0 rendered the frame before (resampled), and map 1
// holds its inverted alpha.
mode_run run_mode(int mode) {
  mode_run r;
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=90\nsource_asd\nrender_mth=" +
                                             std::to_string(mode) + "\n");
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  if (pack_open(pack.c_str()) != 0) return r;
  const int mark = log_count();
  if (eng_run_start(eng_run_options{.light = 1}) != 1) {
    pack_close();
    return r;
  }
  r.gl = !gl_refused(mark) && scene_part_ready();
  const int32_t idx = src_registry_find("asd");
  src_row_load(0, idx);
  src_row_load(1, idx);
  const size_t n = 160 * 90;
  std::vector<uint32_t> previous(n, 0);
  for (int f = 0; f < 24; ++f) {
    if (f % 3 == 0) {
      const std::string l = "fx," + std::to_string((f / 3) % 8);
      send_line(0, l.c_str());
    }
    if (eng_run_frames(1) != 1) break;
    r.outputs.push_back(hash(frame_pool.frame_output, n * 4));
    if (!r.gl) continue;
    const uint32_t* shown = asd_published();
    // The first frame's picture is shown from the second on.
    EXPECT_EQ(shown == nullptr, f == 0) << f;
    if (shown && f > 0) { EXPECT_EQ(std::memcmp(shown, previous.data(), n * 4), 0) << "mode " << mode << " frame " << f; }
    if (shown && mode == 4) {
      EXPECT_EQ(std::memcmp(mix_row_buffer(0), shown, n * 4), 0) << f;
      EXPECT_EQ(std::memcmp(mix_row_buffer(1), shown, n * 4), 0) << f;
    }
    size_t mask_wrong = 0;
    for (size_t i = 0; shown && i < n; ++i) mask_wrong += fader_maps[1].picture.pixels[i] != uint8_t(~(shown[i] >> 24));
    EXPECT_EQ(mask_wrong, 0u) << f;
    // What the part rendered this frame is shown in the next.
    gfx_scale_bilinear_rgba(previous.data(), 160, 90, reinterpret_cast<const uint32_t*>(scene_pixels()), 1280,
                            720, 0, 0);
  }
  eng_shutdown();
  pack_close();
  return r;
}
}  // namespace

TEST(AsdRun, RowsShowRowZerosPreviousPictureInEveryRenderMode) {
  const mode_run m0 = run_mode(0);
  ASSERT_EQ(m0.outputs.size(), 24u);
  if (!m0.gl) GTEST_SKIP() << "no EGL/OpenGL";
  EXPECT_NE(m0.outputs[1], m0.outputs[5]);  // scene 0's colour, then black
  for (int mode : {2, 4}) {
    const mode_run m = run_mode(mode);
    EXPECT_EQ(m.outputs, m0.outputs) << "render_mth " << mode;
  }
}

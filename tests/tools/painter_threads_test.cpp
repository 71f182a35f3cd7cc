// Rows holding the painter, rendered by the render workers at the same time: each row paints
// with its own brush into its own canvas, and rows putting their canvas into one fader map
// beside rows that read it leave the map to the last row once the pass is done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/tga_writer.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/painter.h"

namespace {
// The brush in the scratch folder, the engine started at 160 x 120 on four render workers and
// the painter loaded into `rows`.
void start_painting(std::initializer_list<int32_t> rows) {
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  std::vector<uint8_t> px(size_t(painter_blob_side) * painter_blob_side);
  painter_blob_make(px.data());
  std::filesystem::create_directories("dat/sormandelix/tools");
  ASSERT_EQ(tga_save(painter_blob_name, px.data(), painter_blob_side, painter_blob_side, 1, true), 0);
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=120\n"
                                         "render_mth=4\nsource_painter\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  ASSERT_EQ(painter_blob_ok, 1);
  const int32_t idx = src_registry_find("painter");
  for (int32_t row : rows) ASSERT_EQ(src_row_load(row, idx), 1);
}

painter_params* row_params(int32_t row) { return reinterpret_cast<painter_params*>(source_rows[row].params); }
}  // namespace

TEST(PainterThreads, TwoRowsPaintInRenderModeFour) {
  testsup::ScratchDir dir;
  start_painting({0, 1, 2});
  if (HasFatalFailure()) return;
  for (int n = 0; n < 40; ++n) {
    for (int32_t row : {0, 1, 2}) {
      painter_params* p = row_params(row);
      p->x = 10 + 3 * n + row;
      p->y = 15 + 2 * n;
      p->mode = static_cast<uint8_t>(row == 2);
      p->alpha_brush = static_cast<uint8_t>(row != 1);
    }
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  // Each row drew its own trail: row 2 erases, rows 0 and 1 paint.
  for (int32_t row : {0, 1, 2}) {
    const auto* p = reinterpret_cast<const painter_params*>(source_rows[row].params);
    EXPECT_EQ(p->last_x, 10 + 3 * 39 + row) << row;
  }
  eng_shutdown();
  pack_close();
}

// Rows 1 and 2 put their canvas into map 1 every frame ("live") on two workers, row 3 takes the
// map into its canvas every frame on the third and stage 0's GRAP MAP on the engine thread
// reads it: the map ends with row 2's canvas (its dab lit, row 1's not).
TEST(PainterThreads, LiveRowsPutIntoOneMapBesideItsReaders) {
  testsup::ScratchDir dir;
  start_painting({1, 2, 3});
  if (HasFatalFailure()) return;
  ASSERT_GT(fader_map_count, 1);
  for (int32_t row : {1, 2, 3}) {
    painter_params* p = row_params(row);
    p->map = 1;
    p->clear = 1;
    p->r = p->g = p->b = 255;
    p->alfa = 255;
    p->live = static_cast<uint8_t>(row != 3);
    p->x = row == 1 ? 40 : 120;
    p->y = 60;
  }
  auto* stage0 = reinterpret_cast<pe_settings*>(stage_blocks[0]);
  stage0->grad_map = 1;
  stage0->grad_map_pic = 1;
  stage0->grad_map_level = 200;
  for (int n = 0; n < 20; ++n) {
    row_params(3)->get = 1;
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  const uint8_t* map = fader_map_plane(1);
  ASSERT_NE(map, nullptr);
  EXPECT_GT(map[60 * screen_width + 120], 200);
  EXPECT_EQ(map[60 * screen_width + 40], 0);
  eng_shutdown();
  pack_close();
}

// Two rows holding the painter, rendered by the render workers at the same time: each row
// paints with its own brush into its own canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/input.h"
#include "core/pack.h"
#include "gfx/tga_writer.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/painter.h"

TEST(PainterThreads, TwoRowsPaintInRenderModeFour) {
  testsup::ScratchDir dir;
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
  for (int32_t row : {0, 1, 2}) ASSERT_EQ(src_row_load(row, idx), 1);
  for (int n = 0; n < 40; ++n) {
    for (int32_t row : {0, 1, 2}) {
      auto* p = reinterpret_cast<painter_params*>(source_rows[row].params);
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

// The 3D viewer's panels on a small GUI surface: number ranges from the lists, the "col" and
// "r" buttons, and the panel frame's cell clear.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/gui_text.h"
#include "gui/src_panel.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/gui/gui_fixture.h"

// These tests change shared globals directly (list counts, the live parameter block, tool colours,
// the cell grid), call one panel routine, then compare the result, so what each test leaves behind
// matters to the next.
class Zq3dPanel : public GuiSurfaceTest {};

TEST_F(Zq3dPanel, NumberRangesFollowTheLists) {
  const int32_t models = zq3d_model_count, textures = zq3d_texture_count;
  zq3d_model_count = 3;
  zq3d_texture_count = 5;
  zq3d_build_panel(0);
  zq3d_build_panel(1);
  EXPECT_EQ(zq3d_panel_model_max(), 2);
  // The texture range is symmetric, count - 1 either way: 5 textures give -4 to 4, while 3 models
  // give a top of 2.
  EXPECT_EQ(zq3d_panel_texture_min(), -4);
  EXPECT_EQ(zq3d_panel_texture_max(), 4);
  EXPECT_STREQ(zq3d_panels[1].title, "BLACK");
  src_panel_release(&zq3d_panels[0]);
  src_panel_release(&zq3d_panels[1]);
  zq3d_model_count = models;
  zq3d_texture_count = textures;
}

TEST_F(Zq3dPanel, ColourAndSpinButtonsChangeOnlyTheirFields) {
  zq3d_params& p = *zq3d_live_block();
  zq3d_reset_block(&p);
  p.t1.rot_x = 100;
  p.t1.rot_xadd = p.t1.rot_yadd = p.t1.rot_zadd = 500;
  p.t2.rot_yadd = 700;
  colours_reset();
  tool_colours[2] = tool_colour{3, 2, 1, 0};
  const zq3d_params before = p;
  zq3d_copy_colors();
  // The copy reverses the first three components: {3, 2, 1, 0} arrives as 1, 2, 3.
  EXPECT_EQ(p.col[2][0], 1);
  EXPECT_EQ(p.col[2][1], 2);
  EXPECT_EQ(p.col[2][2], 3);
  // Patching only the three copied bytes into the earlier snapshot makes the memcmp catch a write
  // to any other field.
  zq3d_params expect = before;
  std::memcpy(expect.col[2], p.col[2], 3);
  EXPECT_EQ(std::memcmp(&expect, &p, sizeof p), 0);
  zq3d_stop_spin1();
  EXPECT_EQ(p.t1.rot_xadd + p.t1.rot_yadd + p.t1.rot_zadd, 0);
  EXPECT_EQ(p.t1.rot_x, 100);
  EXPECT_EQ(p.t2.rot_yadd, 700);
  zq3d_stop_spin2();
  EXPECT_EQ(p.t2.rot_yadd, 0);
  colours_reset();
}

TEST_F(Zq3dPanel, FrameClearBlanksTheColumnsRightOfIt) {
  const int32_t n = gui_cols * gui_rows;
  ASSERT_GE(gui_cols, 47);
  ASSERT_GE(gui_rows, 23);
  std::memset(gui_cell.chr, 'x', n);
  std::memset(gui_cell.drawn_chr, 'x', n);
  src_panel_clear(0, 0, nullptr);
  for (int32_t r = 0; r < 23; ++r)
    for (int32_t c = 0; c < 47; ++c) {
      // Columns 1 to 45 of rows 0 to 21 turn 255; column 0, column 46 and row 22 must keep their
      // 'x'.
      const bool inside = c >= 1 && c <= 45 && r <= 21;
      EXPECT_EQ(gui_cell.chr[r * gui_cols + c], inside ? 255 : 'x') << c << "," << r;
    }
}

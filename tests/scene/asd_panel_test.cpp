// The "ASD" panels built at message 11 and used on the GUI surface through gui_dispatch_input.
#include <gtest/gtest.h>

#include <string>

#include "core/clock.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "scene/asd.h"
#include "sources/host/source_host.h"
#include "tests/gui/gui_fixture.h"

namespace {
// Drives the panel that asd_proc builds as a user would, by pointer events in pixels, and checks
// what lands in asd_live. The panel sits at a fixed cell and a cell is 8 pixels, so targets are
// computed from kCol and kRow. Each step is a pointer call followed by release, which sends an
// idle event and runs a frame before the next one.
class AsdPanel : public GuiSurfaceTest {
 protected:
  static constexpr int32_t kCol = 2, kRow = 2;
  gui_window* panel = nullptr;

  void show() {
    source_ctx c{};
    asd_proc(SRC_MSG_BUILD_PANEL, &c);
    ASSERT_NE(c.panel1, nullptr);
    ASSERT_NE(c.panel2, nullptr);
    ASSERT_NE(c.panel1, c.panel2);
    EXPECT_STREQ(c.panel1->title, "ASD");
    EXPECT_STREQ(c.panel2->title, "ASD");
    EXPECT_EQ(c.live_block, &asd_live);
    panel = c.panel1;
    panel->x = kCol;
    panel->y = kRow;
    panel->w = 47;
    panel->h = 24;
    gui_window_enlist(panel);
    gui_window_draw(panel);
    frame();
  }
  void frame() {
    gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
    gui_update_all();
  }
  // Clears the whole record first, so no button or wheel step carries over from the last event.
  // Held and pressed are set together, which makes each call the start of a click.
  void pointer(int32_t px, int32_t py, int left, int right, int wheel) {
    gui_input = gui_input_t{};
    gui_input.x = px;
    gui_input.y = py;
    gui_input.left_held = gui_input.left_pressed = left;
    gui_input.right_held = gui_input.right_pressed = right;
    gui_input.wheel = wheel;
    gui_dispatch_input();
  }
  void release() {
    pointer(0, 0, 0, 0, 0);
    frame();
  }
};
}  // namespace

TEST_F(AsdPanel, FxRestartAndSpeedPad) {
  const int32_t keep = eng_time_ms;
  eng_time_ms = 100;
  // The defaults come after the clock is set, because they take start_ms from it: 100 here, so the
  // later 4321 can only come from the restart. Speed and scratch then get values that the pad has
  // to change.
  asd_defaults(&asd_live);
  asd_live.speed = -300;
  asd_live.scratch = 700;
  show();
  // The scene number takes the wheel and stays within 0..7.
  pointer(8 * (kCol + 1) + 2, 8 * kRow + 2, 0, 0, 1);
  release();
  EXPECT_EQ(asd_live.fx, 1);
  EXPECT_EQ(asd_fx_get(), 1);
  // Twelve more steps from 1 would reach 13, so ending at 7 shows the limit holds.
  for (int i = 0; i < 12; ++i) {
    pointer(8 * (kCol + 1) + 2, 8 * kRow + 2, 0, 0, 1);
    release();
  }
  EXPECT_EQ(asd_live.fx, 7);
  // ">r<" restarts the demo clock at the engine time.
  eng_time_ms = 4321;
  pointer(8 * (kCol + 1) + 2, 8 * (kRow + 1) + 2, 1, 0, 0);
  release();
  EXPECT_EQ(asd_live.start_ms, 4321);
  // The pad's right button: speed 2000, scratch 0.
  pointer(8 * (kCol + 30) + 20, 8 * kRow + 20, 0, 1, 0);
  release();
  EXPECT_EQ(asd_live.speed, 2000);
  EXPECT_EQ(asd_live.scratch, 0);
  eng_time_ms = keep;
}

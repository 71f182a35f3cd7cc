// Text buttons, tab strips, picture buttons, icon grids and handles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/gui_text.h"
#include "tests/gui/widget_harness.h"

namespace {
std::vector<int32_t> fired;
void fire(int32_t i) { fired.push_back(i); }

class Buttons : public WidgetHarness {
 protected:
  void SetUp() override {
    WidgetHarness::SetUp();
    fired.clear();
  }
};

TEST_F(Buttons, TextButtonsFireInOrderAndHideBlanks) {
  const gui_button_item items[] = {{0, 0, "#0c#load", ""}, {2, 0, "save", ""}, {0, 2, "quit", ""}};
  gui_w_buttons b{3, fire, items};
  add(1, 1, &b, GUI_W_BUTTONS);
  show();
  EXPECT_EQ(cells(1, 1, 6), "lo" "save");
  EXPECT_EQ(colour(1, 1), 0x0c);
  click(8 + 20, 8 + 4);  // both of the first two
  EXPECT_EQ(fired, (std::vector<int32_t>{0, 1}));
  fired.clear();
  click(8 + 32, 8 + 20);  // past "quit"
  click(8 + 31, 8 + 20);
  EXPECT_EQ(fired, (std::vector<int32_t>{2}));
  pointer(8 + 4, 8 + 4, 1, 0);  // held without a press fires nothing
  EXPECT_EQ(fired.size(), 1u);
  gui_widget_hide(&win, &b);
  EXPECT_EQ(chr(1, 3), 255);
  EXPECT_EQ(chr(4, 3), 255);
  EXPECT_EQ(colour(1, 1), 0);
}

// A 32-bit picture whose pixel is its y x 256 + x (so a copy shows where it came from).
image coded_picture(int32_t w, int32_t h) {
  image p{};
  img_alloc32(&p, w, h);
  auto* px = reinterpret_cast<uint32_t*>(p.pixels);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) px[y * w + x] = uint32_t(y * 256 + x);
  return p;
}

TEST_F(Buttons, TabsRepaintTwiceOnAChangeOfTab) {
  image pic = coded_picture(40, 20);
  gui_w_tabs t{2, 3, 1, &pic, 10, 0, fire, -1, {}};
  t.zones[0] = {0, 0, 9, 7, ""};
  t.zones[1] = {10, 0, 19, 7, ""};
  add(2, 2, &t, GUI_W_TABS);
  show();
  const int32_t x0 = 16 + 3, y0 = 16 + 1;
  EXPECT_EQ(px(x0 + 2, y0 + 1), 1u * 256 + 2);         // selected: its own rows
  EXPECT_EQ(px(x0 + 12, y0 + 1), 11u * 256 + 12);      // unselected: 10 rows down
  EXPECT_EQ(t.countdown, 1);
  frames(1);
  EXPECT_EQ(t.countdown, 0);
  click(x0 + 4, y0 + 4);  // the selected tab: nothing
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(t.countdown, 0);
  click(x0 + 19, y0 + 7);  // the other one's corner
  EXPECT_EQ(fired, (std::vector<int32_t>{1}));
  EXPECT_EQ(t.selected, 1);
  EXPECT_EQ(t.countdown, redraw_count);
  int painted = 0;
  for (int i = 0; i < 4; ++i) {
    surface[size_t(y0 + 1) * 640 + x0 + 2] = 0xABCDEF;
    frames(1);
    painted += px(x0 + 2, y0 + 1) != 0xABCDEFu;
  }
  EXPECT_EQ(painted, 2);
  EXPECT_EQ(px(x0 + 2, y0 + 1), 0xABCDEFu);
  EXPECT_EQ(px(x0 + 12, y0 + 1), 1u * 256 + 12);
  img_free(&pic);
}

int32_t pic_on = 0;
int32_t pic_get(int32_t i) { return i == pic_on ? 1 : 0; }

TEST_F(Buttons, PictureButtonsFollowTheEngineAndTheHover) {
  image pic = coded_picture(32, 64);
  gui_w_picbuttons b{2, 0, 0, &pic, 16, -1, nullptr, pic_get, fire, {}};
  b.buttons[0] = {0, 0, 8, 8, -1, 0, "", 0, 0};
  b.buttons[1] = {8, 0, 8, 8, 20, 4, "", 0, 0};  // shown at (20, 4), cut at (8, 0)
  pic_on = 0;
  add(0, 0, &b, GUI_W_PICBUTTONS);
  show();
  EXPECT_EQ(px(1, 1), 17u * 256 + 1);   // on: look 1, 16 rows down
  EXPECT_EQ(px(21, 5), 1u * 256 + 9);   // off: look 0
  pic_on = 1;  // changed by the engine: repainted without input
  frames(1);
  EXPECT_EQ(px(1, 1), 1u * 256 + 1);
  EXPECT_EQ(px(21, 5), 17u * 256 + 9);
  pointer(22, 6);  // hover the second: on + hovered = look 3
  EXPECT_EQ(b.hovered, 1);
  frames(1);
  EXPECT_EQ(px(21, 5), 49u * 256 + 9);
  pointer(2, 2, 1, 1);
  EXPECT_EQ(fired, (std::vector<int32_t>{0}));
  pointer(100, 100);
  EXPECT_EQ(b.hovered, -1);

  int32_t state = 1;
  b.state = &state;
  pointer(2, 2, 1, 1);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(fired.size(), 1u);  // the state pointer takes it, not the setter
  img_free(&pic);
}

std::vector<std::string> grid_log;
int32_t grid_exists(int32_t i) { return i != 5; }
void grid_draw(int32_t i, int32_t e, int32_t x, int32_t y, int32_t h) {
  grid_log.push_back(std::to_string(i) + ":" + std::to_string(e) + ":" + std::to_string(x) + "," + std::to_string(y) +
                     ":" + std::to_string(h));
}
std::vector<std::string> grid_clicks;
void grid_click(int32_t i, int32_t hit, int32_t button) {
  grid_clicks.push_back(std::to_string(i) + ":" + std::to_string(hit) + ":" + std::to_string(button));
}
// Hit while the pointer is inside the 46 x 46 cell drawn at (x, y).
int32_t grid_hit(int32_t, int32_t x, int32_t y) { return gui_mouse_in(x, y, x + 45, y + 45) ? 7 : 0; }

TEST_F(Buttons, IconGridHoverAndLeave) {
  gui_w_icongrid g{8, 8, 6, 0, grid_exists, 46, 46, grid_draw, grid_click, grid_hit, "", 0, 0, 0};
  add(0, 0, &g, GUI_W_ICONGRID);
  grid_log.clear();
  grid_clicks.clear();
  show();
  frames(1);
  EXPECT_EQ(grid_log.size(), 128u);  // every cell on both frames of the full repaint
  EXPECT_EQ(grid_log[5], "5:0:236,0:0");
  EXPECT_EQ(g.hovered, -1);
  grid_log.clear();
  pointer(6 + 46 * 3 + 10, 20);
  EXPECT_EQ(g.hovered, 3);
  frames(3);
  EXPECT_EQ(grid_log, (std::vector<std::string>{"3:1:144,0:1", "3:1:144,0:1"}));
  grid_log.clear();
  pointer(6 + 46 * 3 + 10, 20, 1, 1);
  EXPECT_EQ(grid_clicks, (std::vector<std::string>{"3:7:0"}));
  frames(2);
  grid_log.clear();
  pointer(6 + 46 * 5 + 10, 20);  // cell 5 has no item: the pointer left the cells
  EXPECT_EQ(g.hovered, -1);
  EXPECT_EQ(g.previous, 3);
  frames(3);
  EXPECT_EQ(grid_log, (std::vector<std::string>{"3:1:144,0:0", "3:1:144,0:0"}));
  EXPECT_EQ(g.previous, -1);
  gui_input.right_pressed = 1;
  pointer(6 + 10, 46 + 10);
  gui_input.right_pressed = 0;
  EXPECT_EQ(grid_clicks.back(), "8:7:1");
}

int32_t handle_pos = 0;
bool handle_shown = true;
int32_t handle_get(int32_t) { return handle_shown ? handle_pos : -1; }
void handle_set(int32_t p, int32_t) { handle_pos = p; }
std::vector<int32_t> handle_draws;
void handle_draw(int32_t x, int32_t) { handle_draws.push_back(x); }
int32_t handle_hit(int32_t p, int32_t) { return gui_mouse_in(p - 2, 0, p + 2, 7); }

TEST_F(Buttons, HandleDragsAndStopsAtTheEnds) {
  WidgetHarness::TearDown();
  surface_w = 1600;
  surface_h = 64;
  WidgetHarness::SetUp();
  gui_w_handle h{1552, handle_get, handle_set, handle_draw, handle_hit, nullptr, "", 0, 0, 0};
  add(1, 1, &h, GUI_W_HANDLE);
  handle_pos = 700;
  handle_shown = true;
  handle_draws.clear();
  show();
  EXPECT_EQ(handle_draws, std::vector<int32_t>{8 + 700});
  pointer(8 + 710, 12, 1, 1);  // not on the handle
  EXPECT_FALSE(gui_capture.held);
  pointer(8 + 701, 12, 1, 1);
  EXPECT_TRUE(gui_capture.held);
  pointer(8 + 751, 12, 1);
  EXPECT_EQ(handle_pos, 750);
  pointer(8 - 30, 12, 1);
  EXPECT_EQ(handle_pos, 0);
  pointer(8 + 1552 + 30, 12, 1);
  EXPECT_EQ(handle_pos, 1551);
  pointer(8 + 1000, 12, 0);
  EXPECT_FALSE(gui_capture.held);
  EXPECT_EQ(handle_pos, 1551);

  handle_shown = false;  // not shown: neither drawn nor draggable
  handle_draws.clear();
  frames(1);
  EXPECT_TRUE(handle_draws.empty());
  pointer(8 + 1551, 12, 1, 1);
  EXPECT_FALSE(gui_capture.held);
  handle_shown = true;
}
}  // namespace

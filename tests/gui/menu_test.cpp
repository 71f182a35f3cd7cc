// The menu bar: titles, drop-downs, separators, sub-menus, selection under the held button,
// erasing and hiding, and menus that name their ancestors.
#include <gtest/gtest.h>

#include <string>

#include "tests/gui/widget_harness.h"

namespace {
const gui_menubar_item file_items[] = {{"Open", "recent"}, {"-", nullptr}, {"Quit", nullptr}, {nullptr, nullptr}};
const gui_menubar_item edit_items[] = {{"Cut", ""}, {"-", ""}, {"Copy", ""}, {nullptr, nullptr}};
const gui_menubar_item recent_items[] = {{"a.ctl", ""}, {"b.ctl", ""}, {nullptr, nullptr}};
const gui_menubar_item loop_items[] = {{"again", "loop"}, {nullptr, nullptr}};

class MenuBar : public WidgetHarness {
 protected:
  gui_menubar_menu file{"File", nullptr, -1, file_items};
  gui_menubar_menu edit{"Edit", nullptr, -1, edit_items};
  gui_menubar_menu recent{"recent", "recent", -1, recent_items};
  gui_menubar_menu* list[4] = {&file, &edit, &recent, nullptr};
  gui_w_menu bar{nullptr, nullptr, 0, 0, list};
  void held(int32_t x, int32_t y, int32_t pressed = 0) {
    pointer(x, y, 1, pressed);
    frames(1);
  }
};

TEST_F(MenuBar, TitlesAndTheDropDown) {
  add(0, 0, &bar, GUI_W_MENU);
  show();
  EXPECT_EQ(cells(0, 0, 12), " File  Edit ");
  EXPECT_EQ(colour(7, 0), 0x20);
  held(8 * 6 + 1, 4, 1);
  EXPECT_EQ(bar.open, &edit);
  EXPECT_EQ(cells(6, 0, 6), " EDIT ");
  EXPECT_EQ(colour(7, 0), 0x14);
  EXPECT_EQ(cells(0, 0, 6), " File ");
  // The box at column 6, row 1: 4 + 2 wide, 3 + 2 high, the separator a row of glyph 196.
  EXPECT_EQ(cells(6, 1, 6), std::string(6, ' '));
  EXPECT_EQ(cells(6, 2, 6), " Cut  ");
  EXPECT_EQ(cells(6, 3, 6), std::string(6, '\xc4'));
  EXPECT_EQ(colour(8, 3), 0x10);
  EXPECT_EQ(cells(6, 4, 6), " Copy ");
  EXPECT_EQ(colour(11, 5), 0x10);
  EXPECT_EQ(chr(12, 2), 255);  // nothing right of the box
  gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
  EXPECT_EQ(px(8 * 11 + 3, 8 * 5 + 3), gui_bg_palette[1]);
  EXPECT_EQ(px(8 * 12 + 3, 8 * 5 + 3), 0u);

  held(50, 8 * 3 + 2);  // over the separator: nothing is selected
  EXPECT_EQ(edit.selected, -1);
  EXPECT_EQ(bar.redraw, 0);
  held(50, 8 * 4 + 1);
  EXPECT_EQ(edit.selected, 2);
  EXPECT_EQ(cells(7, 4, 4), "COPY");
  EXPECT_EQ(colour(6, 4), 0xf7);
  EXPECT_EQ(colour(6, 2), 0x10);

  held(8 * 6 + 1, 4, 1);  // a fresh press on the open title closes it
  EXPECT_EQ(bar.open, nullptr);
  EXPECT_EQ(edit.selected, -1);
  EXPECT_EQ(chr(7, 4), 255);
  EXPECT_EQ(cells(6, 0, 6), " Edit ");
}

TEST_F(MenuBar, SubMenusOpenBesideTheirItemAndCloseWhenLeft) {
  add(0, 0, &bar, GUI_W_MENU);
  show();
  held(4, 4, 1);
  held(10, 8 * 2 + 1);  // "Open"
  EXPECT_EQ(file.selected, 0);
  // The box of "recent" at column 6 on the item's row 2.
  EXPECT_EQ(cells(6, 2, 7), std::string(7, ' '));
  EXPECT_EQ(cells(7, 3, 5), "a.ctl");
  held(60, 8 * 4 + 1);  // its second item
  EXPECT_EQ(recent.selected, 1);
  EXPECT_EQ(cells(7, 4, 5), "B.CTL");
  EXPECT_EQ(colour(6, 4), 0xf7);
  held(10, 8 * 4 + 1);  // "Quit": the sub-menu goes and forgets its selection
  EXPECT_EQ(file.selected, 2);
  EXPECT_EQ(recent.selected, -1);
  EXPECT_EQ(chr(7, 3), 255);
  EXPECT_EQ(chr(7, 4), 255);
  EXPECT_EQ(cells(1, 4, 4), "QUIT");  // and a missing sub-menu name opens nothing
  EXPECT_EQ(chr(7, 4), 255);

  gui_widget_hide(&win, &bar);
  for (int32_t c = 0; c < 12; ++c) EXPECT_EQ(chr(c, 0), 255) << c;
  EXPECT_EQ(chr(1, 4), 255);
}

TEST_F(MenuBar, VerticalBarBoxesLineUpWithItsTop) {
  bar.vertical = 1;
  add(0, 0, &bar, GUI_W_MENU);
  show();
  EXPECT_EQ(cells(0, 0, 6), std::string(6, ' '));
  EXPECT_EQ(colour(5, 3), 0x20);
  EXPECT_EQ(cells(1, 1, 4), "File");
  held(30, 8 + 3, 1);
  EXPECT_EQ(bar.open, &file);
  EXPECT_EQ(cells(1, 1, 4), "FILE");
  EXPECT_EQ(colour(1, 1), 0x13);
  EXPECT_EQ(colour(5, 1), 0x10);
  EXPECT_EQ(cells(7, 1, 4), "Open");  // the drop-down at column 6, row 0
  held(8 * 7, 8 + 1);
  EXPECT_EQ(file.selected, 0);
  EXPECT_EQ(cells(13, 1, 5), "a.ctl");  // its sub-menu also starts at row 0
}

TEST_F(MenuBar, MenusNamingAnAncestorStopAtTheDepthCap) {
  gui_menubar_menu top{"Loop", nullptr, 0, loop_items};
  gui_menubar_menu loop{"again", "loop", 0, loop_items};  // opens itself
  gui_menubar_menu* cyc[3] = {&top, &loop, nullptr};
  gui_w_menu m{&top, nullptr, 0, 0, cyc};
  WidgetHarness::TearDown();
  surface_w = 8 * 200;
  surface_h = 8 * 40;
  WidgetHarness::SetUp();
  add(0, 0, &m, GUI_W_MENU);
  show();
  // Boxes 7 wide from column 0: the top one and 15 nested ones, each a row lower.
  EXPECT_EQ(cells(1 + 7 * 15, 2 + 15, 5), "AGAIN");
  EXPECT_EQ(chr(1 + 7 * 16, 2 + 16), 255);
  held(8 * 7 * 3 + 4, 8 * (2 + 3) + 1);  // deep inside: still ends
  EXPECT_EQ(loop.selected, 0);
  m.redraw = 1;
  frames(1);
  gui_widget_hide(&win, &m);
  EXPECT_EQ(chr(1 + 7 * 15, 2 + 15), 255);
}
}  // namespace

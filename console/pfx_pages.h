// The three settings pages of the post-effect editor (SET 1 with generators 1 and 2, SET 2 with
// 3 and 4, SET 3 with 5 and 6): built once per editor build, shown in the stage windows' slot.
#pragma once
#include <cstdint>

#include "gui/gui_window.h"

gui_window* gui_pfx_set1_page();
gui_window* gui_pfx_set2_page();
gui_window* gui_pfx_set3_page();
// Builds the three pages (their layout rows; create is sent by the editor's builder).
void gui_pfx_pages_build();
void gui_pfx_set1_build(gui_window* w);
void gui_pfx_set2_build(gui_window* w);
void gui_pfx_set3_build(gui_window* w);
// Destroys their widgets and forgets them.
void gui_pfx_pages_release();
// The dotted separators of page p (0..2 the SET pages; the others draw the common lines only).
void gui_pfx_page_separators(int32_t x, int32_t y, int32_t page);

// Widgets whose ranges follow the output size and the post-effects' lists (range fitting).
struct gui_w_number;
struct gui_w_numberfmt;
struct gui_w_xypad;
struct gui_w_choicelbl;
struct gui_pfx_fitted {
  gui_w_numberfmt* zoom_x = nullptr;
  gui_w_numberfmt* zoom_y = nullptr;
  gui_w_numberfmt* pos_x = nullptr;
  gui_w_numberfmt* pos_y = nullptr;
  gui_w_xypad* pos_pad = nullptr;
  gui_w_number* offset_map = nullptr;
  gui_w_number* grad_map = nullptr;
  gui_w_choicelbl* font = nullptr;
  gui_w_number* overlay_pic = nullptr;
};
extern gui_pfx_fitted gui_pfx_fit;

/*
 * Paints fixed panel pictures into images the caller supplies, using the fill, frame, text and
 * pixel helpers of gui/art_pixels.h. The functions don't call one another and keep no state.
 * Within each, later shapes overwrite earlier ones, so backgrounds come first. Some take their
 * extent from the image, the others use fixed coordinates and need a picture of the size given in
 * the header.
 */
#include "gui/panel_art.h"

#include <cstdint>

#include "gui/art_pixels.h"

void gui_art_pst(image* p) {
  gui_art_fill(p, 0, 0, p->width, p->height, 0x300048);
  gui_art_text(p, 3, 0, 0xC000FF, "PRESETS");
}

void gui_art_pst_sel(image* p) {
  gui_art_fill(p, 0, 0, 40, 40, 0x808080);
  // Two nested one-pixel frames give a border two pixels thick, leaving 2..37 inside; the corner
  // mark at x 31..37, y 2..8 fits against it.
  gui_art_frame(p, 0, 0, 40, 40, 0xFFE000);
  gui_art_frame(p, 1, 1, 38, 38, 0xFFE000);
  gui_art_fill(p, 31, 2, 7, 7, 0xFFE000);  // the auto-play mark in a corner
}

void gui_art_pst_noicon(image* p) {
  gui_art_fill(p, 0, 0, 40, 40, 0x202020);
  gui_art_frame(p, 0, 0, 40, 40, 0x606060);
  // Both diagonals of a cross in one pass, four pixels clear of the edges: i = 4 sets x 4 and x 35
  // on row 4.
  for (int32_t i = 4; i < 36; ++i) {
    gui_art_put(p, i, i, 0x505050);
    gui_art_put(p, 39 - i, i, 0x505050);
  }
}

void gui_art_tml(image* p) {
  gui_art_fill(p, 0, 0, p->width, 8, 0x403010);
  gui_art_text(p, 3, 0, 0xF9D157, "TIMELINE");
  gui_art_frame(p, 0, 8, p->width, p->height - 8, 0xF9D157);
}

void gui_art_tml_cur(image* p) {
  // Cursor: a head pointing down; loop start and end: flags facing into the range.
  for (int32_t j = 0; j < 5; ++j) gui_art_fill(p, j, j, 9 - 2 * j, 1, 0xFFA000);
  gui_art_fill(p, 4, 5, 1, 5, 0xFFA000);
  // The right edge stays at x 14 while the left moves in one pixel every two rows: row j = 5
  // starts at 11 and is 4 wide. The next flag mirrors this from a fixed left edge at 15.
  for (int32_t j = 0; j < 6; ++j) gui_art_fill(p, 9 + j / 2, 2 + j, 6 - j / 2, 1, 0xA0FFCD);
  for (int32_t j = 0; j < 6; ++j) gui_art_fill(p, 15, 2 + j, 6 - j / 2, 1, 0xA0E0FF);
}

void gui_art_tml_buttons(image* p) {
  const uint32_t back[4] = {0x303030, 0x206020, 0x505050, 0x309030};
  const uint32_t ink[4] = {0xA0A0A0, 0x60FF60, 0xFFFFFF, 0xC0FFC0};
  for (int32_t look = 0; look < 4; ++look) {
    // Each look is one 11-pixel strip, so look 3 starts at y 33; back and ink are indexed by the
    // same number.
    const int32_t y = 11 * look;
    for (int32_t b = 0; b < 4; ++b) {
      gui_art_fill(p, 11 * b, y, 11, 11, back[look]);
      gui_art_frame(p, 11 * b, y, 11, 11, 0x000000);
    }
    // Play, stop, loop start, loop end.
    for (int32_t j = 0; j < 7; ++j) gui_art_fill(p, 3, y + 2 + j, j < 4 ? j + 1 : 7 - j, 1, ink[look]);
    gui_art_fill(p, 11 + 3, y + 3, 5, 5, ink[look]);
    gui_art_fill(p, 22 + 3, y + 2, 2, 7, ink[look]);
    gui_art_fill(p, 22 + 3, y + 2, 5, 1, ink[look]);
    gui_art_fill(p, 22 + 3, y + 8, 5, 1, ink[look]);
    gui_art_fill(p, 33 + 6, y + 2, 2, 7, ink[look]);
    gui_art_fill(p, 33 + 3, y + 2, 5, 1, ink[look]);
    gui_art_fill(p, 33 + 3, y + 8, 5, 1, ink[look]);
  }
}

// Five tabs in the rows' colours: the selected look on rows 0..7, the other 8 rows down.
void gui_srcpanel_draw_tabs(image* p) {
  static const int32_t x0[5] = {0, 65, 130, 195, 255}, x1[5] = {60, 125, 190, 244, 283};
  static const char* const names[5] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"};
  static const uint32_t lit[5] = {0xC00000, 0x008000, 0x0000C0, 0x808080, 0xFFA800};
  for (int32_t i = 0; i < 5; ++i) {
    // Both ends are inclusive, hence the + 1: the first tab, 0..60, is 61 pixels wide.
    const int32_t w = x1[i] - x0[i] + 1;
    gui_art_fill(p, x0[i], 0, w, 8, lit[i]);
    gui_art_text(p, x0[i] + 3, 0, 0xFFFFFF, names[i]);
    gui_art_fill(p, x0[i], 8, w, 8, 0x282828);
    gui_art_fill(p, x0[i], 15, w, 1, lit[i]);
    gui_art_text(p, x0[i] + 3, 8, 0x909090, names[i]);
  }
}

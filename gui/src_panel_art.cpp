/*
 * Draws the source-panel tab strip in two looks, painting each face before its caption so that the
 * text stays on top.
 */
#include "gui/panel_art.h"

#include "gui/gui_font.h"

namespace {
// Clips at the right and bottom edges only, so x and y must not be negative. Pixels are written as
// 32-bit values with rows p->width apart.
void fill(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
  uint32_t* px = reinterpret_cast<uint32_t*>(p->pixels);
  for (int32_t j = y; j < y + h && j < p->height; ++j)
    for (int32_t i = x; i < x + w && i < p->width; ++i) px[int64_t{j} * p->width + i] = c;
}
}  // namespace

// Five tabs in the rows' colours: the selected look on rows 0..7, the other 8 rows down.
void gui_srcpanel_draw_tabs(image* p) {
  static const int32_t x0[5] = {0, 65, 130, 195, 255}, x1[5] = {60, 125, 190, 244, 283};
  static const char* const names[5] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"};
  static const uint32_t lit[5] = {0xC00000, 0x008000, 0x0000C0, 0x808080, 0xFFA800};
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t w = x1[i] - x0[i] + 1;
    fill(p, x0[i], 0, w, 8, lit[i]);
    gui_image_print_text(p, 0xFFFFFF, x0[i] + 3, 0, 0, names[i]);
    fill(p, x0[i], 8, w, 8, 0x282828);
    // Overwrites the last row of the dark face, 8 + 7 = 15, so an unselected tab still shows its
    // colour.
    fill(p, x0[i], 15, w, 1, lit[i]);
    gui_image_print_text(p, 0x909090, x0[i] + 3, 8, 0, names[i]);
  }
}

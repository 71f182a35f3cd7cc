#include "gui/gui_text_repaint.h"

#include "gui/gui_surface.h"
#include "gui/gui_text.h"

void gui_cells_repaint_text(int32_t col, int32_t row, int32_t w, int32_t h) {
  gui_cells_paint_text(col, row, w, h, gui_surface.pixels, gui_surface.pitch);
}

void gui_cells_repaint_under(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  // Shifts round down, so a rectangle starting left of or above the screen keeps its cells.
  const int32_t c0 = x >> 3, r0 = y >> 3, c1 = (x + w - 1) >> 3, r1 = (y + h - 1) >> 3;
  gui_cells_repaint_text(c0, r0, c1 - c0 + 1, r1 - r0 + 1);
}

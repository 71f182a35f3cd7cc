#include "gui/gui_text_repaint.h"

#include "gui/gui_text.h"

void gui_cells_repaint_text(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!gui_cell.chr) return;
  const int32_t c0 = col < 0 ? 0 : col, r0 = row < 0 ? 0 : row;
  const int32_t c1 = col + w > gui_cols ? gui_cols : col + w, r1 = row + h > gui_rows ? gui_rows : row + h;
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t i = r * gui_cols + c;
      // A drawn colour that differs makes the next pass paint the cell.
      if (gui_cell.chr[i] != 255) gui_cell.drawn_colour[i] = static_cast<uint8_t>(~gui_cell.colour[i]);
    }
}

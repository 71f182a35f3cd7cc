#include "gui/src_panel.h"

#include "gui/gui_prims.h"
#include "gui/gui_text.h"

void src_panel_fill(int32_t x, int32_t y, gui_w_custom*) {
  static const uint8_t black[3] = {0, 0, 0};
  gui_fill_rect(x + 1, y - 4, 374, 187, black);
}

void src_panel_clear(int32_t col, int32_t row, gui_w_custom*) {
  gui_cells_clear(col + 1, row, 45, 22);
}

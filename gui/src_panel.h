// The background every source and tool panel starts with: its first widget is a GUI_W_CUSTOM
// whose pixel callback is src_panel_fill and whose cell callback is src_panel_clear, so the
// panel area below a column's controls is black and its cells blank before its own widgets.
#pragma once
#include <cstdint>

struct gui_w_custom;

// Black 374 x 187 pixels from (x + 1, y - 4): the panel area inside the column's border.
void src_panel_fill(int32_t x, int32_t y, gui_w_custom* self);
// Blanks the 45 x 22 cells from (col + 1, row), so the fill shows through.
void src_panel_clear(int32_t col, int32_t row, gui_w_custom* self);

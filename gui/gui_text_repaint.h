// Text over a panel's own pixel background: the display pass paints the due cells before the
// widgets, so a background filled in a custom widget's pixel pass covers the text painted under
// it. Every panel, page or frame that fills its background there paints its text again with
// this right after the fill, in the same pass, before the widgets that follow draw over both.
#pragma once
#include <cstdint>

// Every cell of the rectangle that holds a character (not the empty 255) is painted again now
// on the GUI surface; empty cells stay unpainted, so pictures drawn over them remain.
void gui_cells_repaint_text(int32_t col, int32_t row, int32_t w, int32_t h);
// The same for every cell that a pixel rectangle (x, y, w x h) touches, even in part.
void gui_cells_repaint_under(int32_t x, int32_t y, int32_t w, int32_t h);

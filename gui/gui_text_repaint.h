// Text over a panel's own pixel background: a background filled after the pass that painted
// the cells has covered their text, so the text cells are painted again on the next passes.
// Every panel, page or frame that fills its background in a custom widget's pixel pass marks
// its area with this after the fill.
#pragma once
#include <cstdint>

// Every cell of the rectangle that holds a character (not the empty 255) is repainted on the
// next `redraw_count` passes; empty cells stay unpainted, so pictures drawn over them remain.
void gui_cells_repaint_text(int32_t col, int32_t row, int32_t w, int32_t h);

// What the PIPELINE and COMBO pages of the post-effect editor share: the page background in
// the colours of the stage shown, and the cell blanking under the pixel drawing.
#pragma once
#include <cstdint>

#include "gui/gui_window.h"

// Stage colour r, g, b and border pattern of stage 0..3 (others read as stage 0).
const uint8_t* gui_pfx_stage_rgb(int32_t stage);
int32_t gui_pfx_stage_pattern(int32_t stage);
// The background at the page's top-left pixel (x, y): black 374 x 422 from (x+1, y+1), the
// stage's border bands and the corner box around the corner group.
void gui_pfx_page_back(int32_t x, int32_t y);
// The background is painted on the first pass after a draw only: the text cells are painted
// before the widgets in every pass, so the second pass paints them over it.
struct gui_w_custom;
bool gui_pfx_page_back_due(const gui_w_custom* d);
// Blanks the 45 x 52 cells from cell (col + 1, row + 1), so the pixel drawing shows.
void gui_pfx_page_cells(int32_t col, int32_t row);
// The corner group's RST: the chain sets the live block of the stage shown to its defaults
// (the pass that carried the press copies it into the stage's block); the diagram follows.
void gui_pfx_page_reset();
// A page window built from its layout table, its widgets created (title as given).
struct gui_layout_row;
void gui_pfx_page_make(gui_window* page, const char* title, const gui_layout_row* layout);
// The page's widgets destroyed and the window forgotten.
void gui_pfx_page_forget(gui_window* page);

// What every page of the post-effect editor shares: the page background in the colours of the
// stage shown, the cell blanking under the pixel drawing, the corner group's RST and the page
// windows' making and forgetting.
#pragma once
#include <cstdint>

#include "gui/gui_window.h"

// The background at the page's top-left pixel (x, y): black 374 x 422 from (x+1, y+1), the
// stage's border bands and the corner box around the corner group. The fill covers the text
// the pass's cells painted, so the page's text cells are marked to be painted again.
void gui_pfx_page_back(int32_t x, int32_t y);
// The first pass after a draw. The PIPELINE and COMBO pages paint their background on it only,
// so their text is covered for that one pass; the SET pages paint on every pass of the countdown.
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

// What every tool's panel shares: the panel background and the building of the two windows
// (one per source-panel column) from one layout table over the tool's live block.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"

struct source_ctx;

// The background of a hosted panel: the frame area cleared to black, its cells emptied.
void tool_panel_fill(int32_t x, int32_t y, gui_w_custom* self);
void tool_panel_clear(int32_t col, int32_t row, gui_w_custom* self);
extern gui_w_custom tool_panel_background;

// Builds windows[0] and windows[1] titled `title` at cell 0, 0 with size 0 x 0 (the hosting
// child widget places them), each holding the rows of `layout` (ended by type -1) with private
// descriptor copies, and returns them as the context's panels 1 and 2. Windows of an earlier
// build are released first.
void tool_panels_build(gui_window* windows, const char* title, const gui_layout_row* layout,
                       source_ctx* ctx);

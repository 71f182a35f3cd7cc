// What every tool's panel shares: the panel background and the building of the two windows
// (one per source-panel column) from one layout table over the tool's live block.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"
#include "gui/src_panel.h"

struct source_ctx;

extern gui_w_custom tool_panel_background;

// Builds windows[0] and windows[1] titled `title` at cell 0, 0 with size 0 x 0 (the hosting
// child widget places them), each holding the rows of `layout` (ended by type -1) with private
// descriptor copies, and returns them as the context's panels 1 and 2. Windows of an earlier
// build are released first.
void tool_panels_build(gui_window* windows, const char* title, const gui_layout_row* layout,
                       source_ctx* ctx);

// The frame every tool panel starts with: a black area of 45 x 22 cells under the panel's
// widgets, and the descriptor helpers the tools' layout tables share.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"
#include "gui/src_panel.h"


// A slider bound to `value`: bar kind (0 vertical, 1 horizontal), w x h cells.
gui_w_slider tool_slider(int32_t* value, const char* label, int32_t lo, int32_t hi, uint8_t kind,
                         uint8_t w, uint8_t h, const char* help);
// The two-state switch with the usual lamp glyphs after its text.
gui_w_toggle tool_toggle(uint8_t* value, const char* off_label, const char* on_label);
// Builds window w from a layout table (ending with type -1): create, add, create the widgets
// and give the window private descriptor copies.
void tool_build_window(gui_window* w, const char* title, const gui_layout_row* rows);

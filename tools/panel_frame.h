// The descriptor helpers the tools' layout tables share. The panel windows themselves are built
// by the toolkit's src_panel_build (one window) or src_panel_answer (both columns' windows), which
// put the black panel background under the tool's widgets.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"
#include "gui/src_panel.h"

// A slider bound to `value`: bar kind (0 vertical, 1 horizontal), w x h cells.
gui_w_slider tool_slider(int32_t* value, const char* label, int32_t lo, int32_t hi, uint8_t kind,
                         uint8_t w, uint8_t h, const char* help);
// The two-state switch with the usual lamp glyphs after its text.
gui_w_toggle tool_toggle(uint8_t* value, const char* off_label, const char* on_label);

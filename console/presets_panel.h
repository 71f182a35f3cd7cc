// The PRESETS panel: the launcher banks as an 8 x 8 thumbnail grid per bank, over the presets'
// settings and selection (control/presets.h). Engine thread only.
#pragma once
#include <cstdint>

#include "control/presets.h"
#include "gfx/image.h"
#include "gui/gui_window.h"

// "TIMELINE mode" of the panel is the timeline's `timeline_mode_on` (control/timeline.h).

extern gui_window gui_presets_window;
// The auto-play frame and the thumbnail of a preset without picture (the timeline's ruler too).
extern image gui_presets_sel, gui_presets_noicon;

void gui_presets_build();
// Frees the panel's window and pictures (end of a run); the settings stay.
void gui_presets_release();
void gui_presets_redraw();
// The last selected preset's name into the panel's name picture (the selection's name hook).
void gui_presets_name_print(const char* text);
// "c 3", "c#3" (the sharp written "##" for the printer), "none" for 128.
const char* gui_presets_note_label(int32_t option);

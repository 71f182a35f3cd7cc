// The TIMELINE panel: the preset timeline's editor at the bottom of the main GUI (play buttons,
// music and loop switches, the ruler with every cue's thumbnail, the cursor and loop handles,
// zoom and scroll, the cursor and duration fields, "save") and its one-line TIMELINE PRESET
// row for the selected cue. Engine thread only.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"

extern int32_t gui_timeline_duration;  // ms the view scrolls over
extern int32_t gui_timeline_zoom;      // 16..1000
extern int32_t gui_timeline_scroll;    // 0..2048
extern gui_window gui_timeline_window, gui_timeline_row_window;
extern gui_ruler_desc gui_timeline_ruler;
// The handles on the 1,552-pixel strip: 0 cursor, 1 loop start, 2 loop end.
extern gui_w_handle gui_timeline_handles[3];

void gui_timeline_build();
// Frees the panel's windows and pictures (end of a run).
void gui_timeline_release();
// The ruler (with the handles over it) repaints on its next updates.
void gui_timeline_ruler_redraw();
// Pixel of time t on a strip of w pixels in the current view, -1 outside it.
int32_t gui_timeline_pixel(int32_t t, int32_t w);

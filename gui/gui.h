// The GUI's shared flags and sizes: set by the shell, the key path and the console, read by all.
#pragma once
#include <atomic>
#include <cstdint>

#include "gui/gui_font.h"
#include "gui/gui_surface.h"
#include "gui/gui_window.h"

extern int32_t gui_view_mode;        // 0..8
extern uint8_t gui_dirty_mode;
extern int32_t gui_display_width;
extern int32_t gui_display_height;
extern int32_t gui_pointer_x;
extern int32_t gui_pointer_y;
// Full-redraw countdown of the GUI (set by the mixer keys and the UI thread too).
extern std::atomic<uint8_t> gui_full_redraw;
extern uint8_t tool_paste_request;   // set by the clipboard tool, taken by the frame update
// The GUI hidden (F12, Right Ctrl + 4): the key path toggles it, the console reads it.
extern uint8_t gui_f12_flag;
extern uint8_t& gui_hidden;
extern uint8_t gui_snap_screen_shown;
extern uint8_t gui_snap_state_shown;
// The screen-snap and state-snap indicators of the Print Screen chords: the toolbar's shutter
// animations run while their counters are set.
extern int32_t gui_snap_anim, gui_state_anim;
void gui_snap_screen_start();
void gui_snap_state_start();

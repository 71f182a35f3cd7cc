// The console GUI as the engine shell sees it: its flags, sizes and entry points. The timeline lives in gui/timeline.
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
extern uint8_t gui_snap_screen_shown;
extern uint8_t gui_snap_state_shown;

// The per-frame pass of a GUI drawn into a window bitmap: the due cells, then the update pass.
void gui_frame(uint8_t* pixels, int32_t zero, int32_t pitch_bytes);
// The setup screen brought up on a gui_display_width x gui_display_height screen (1024 x 768
// when unset): SETUP MAIN listed and drawn (gui/setup).
void gui_setup_init(uint8_t new_config);
void tool_clipboard_paste();
// The screen-snap and state-snap indicators of the Print Screen chords.
void gui_snap_screen_start();
void gui_snap_state_start();

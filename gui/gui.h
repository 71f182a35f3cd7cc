// The console GUI as the engine shell sees it (the least GUI: its flags, sizes and entry
// points; the screen composer arrives with the GUI itself). The timeline lives in gui/timeline.
#pragma once
#include <atomic>
#include <cstdint>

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

void gui_dispatch_input();
void gui_frame(uint8_t* pixels, int32_t zero, int32_t pitch_bytes);
void gui_frame_printf(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void gui_set_pointer(int32_t x, int32_t y);
void gui_setup_init(uint8_t new_config);
void tool_clipboard_paste();
// The screen-snap and state-snap indicators of the Print Screen chords.
void gui_snap_screen_start();
void gui_snap_state_start();

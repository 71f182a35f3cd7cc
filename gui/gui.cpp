#include "gui/gui.h"

#include <cstdarg>
#include <cstdio>

int32_t gui_view_mode = 0;
uint8_t gui_dirty_mode = 0;
int32_t gui_display_width = 0;
int32_t gui_display_height = 0;
int32_t gui_pointer_x = 0;
int32_t gui_pointer_y = 0;
std::atomic<uint8_t> gui_full_redraw{0};
uint8_t tool_paste_request = 0;
uint8_t gui_snap_screen_shown = 0;
uint8_t gui_snap_state_shown = 0;

namespace {
constexpr int32_t gui_screen_w = 1024;
constexpr int32_t gui_screen_h = 768;
}

void gui_dispatch_input() {}
void gui_frame(uint8_t*, int32_t, int32_t) {}

void gui_frame_printf(uint32_t*, int32_t, int32_t, int32_t, const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
}

void gui_set_pointer(int32_t x, int32_t y) {
  gui_pointer_x = x < 0 ? 0 : x >= gui_screen_w ? gui_screen_w - 1 : x;
  gui_pointer_y = y < 0 ? 0 : y >= gui_screen_h ? gui_screen_h - 1 : y;
}

void gui_setup_init(uint8_t) {
  gui_display_width = gui_screen_w;
  gui_display_height = gui_screen_h;
  gui_pointer_x = 512;
  gui_pointer_y = 384;
}

void tool_clipboard_paste() {}
void gui_snap_screen_start() { gui_snap_screen_shown = 1; }
void gui_snap_state_start() { gui_snap_state_shown = 1; }

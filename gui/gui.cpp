#include "gui/gui.h"

#include "gui/gui_main.h"
#include "gui/gui_text.h"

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

void gui_frame(uint8_t* pixels, int32_t, int32_t pitch_bytes) {
  gui_surface.pixels = reinterpret_cast<uint32_t*>(pixels);
  gui_surface.pitch = pitch_bytes;
  gui_cells_redraw(gui_surface.pixels, pitch_bytes);
  gui_update_all();
}

// The toolbar's shutter animations show the requests.
void gui_snap_screen_start() {
  gui_snap_screen_shown = 1;
  gui_snap_anim = 1;
}
void gui_snap_state_start() {
  gui_snap_state_shown = 1;
  gui_state_anim = 1;
}

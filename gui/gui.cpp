/*
 * Holds the GUI's shared flags, plus two start functions that mark a snap as shown and set its
 * animation counter to 1.
 */
#include "gui/gui.h"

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
int32_t gui_snap_anim = 0, gui_state_anim = 0;
uint8_t gui_f12_flag = 0;
// A second name for the same byte: a write through either shows in both.
uint8_t& gui_hidden = gui_f12_flag;

// The toolbar's shutter animations show the requests.
void gui_snap_screen_start() {
  gui_snap_screen_shown = 1;
  gui_snap_anim = 1;
}
void gui_snap_state_start() {
  gui_snap_state_shown = 1;
  gui_state_anim = 1;
}

/*
 * Holds the one shared input state and copies modifier flags out of it for callers that need just
 * some of them.
 */
#include "core/input.h"

input_record app_input;
raw_mouse app_raw_mouse;
uint8_t key_trigger_mode = 0;
uint8_t app_deactivated = 0;
int32_t app_restore_time = 0;
int32_t app_drag_view = -1;
int32_t app_mouse_area = 0;
std::atomic<uint8_t> app_print_request{0};

// A null pointer skips its flag; the others are still stored.
void app_input_modifiers(uint8_t* ctrl, uint8_t* left_ctrl, uint8_t* right_ctrl, uint8_t* alt,
                         uint8_t* left_alt, uint8_t* shift) {
  if (ctrl) *ctrl = app_input.ctrl;
  if (left_ctrl) *left_ctrl = app_input.left_ctrl;
  if (right_ctrl) *right_ctrl = app_input.right_ctrl;
  if (alt) *alt = app_input.alt;
  if (left_alt) *left_alt = app_input.left_alt;
  if (shift) *shift = app_input.shift;
}


/*
 * Fills in the slider and toggle descriptors for the tools' layout tables, binding each to the
 * caller's value by pointer.
 */
#include "tools/panel_frame.h"

gui_w_slider tool_slider(int32_t* value, const char* label, int32_t lo, int32_t hi, uint8_t kind,
                         uint8_t w, uint8_t h, const char* help) {
  return gui_slider_bar(kind, label, w, h, lo, hi, value, help);
}

gui_w_toggle tool_toggle(uint8_t* value, const char* off_label, const char* on_label) {
  return gui_w_toggle{value, -1, off_label, "^HELP^", on_label, "^HELP^"};
}

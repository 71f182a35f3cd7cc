// Widget descriptors the picture sources' panels share the shape of.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"

// A vertical bar of w x h cells over an int, empty help.
inline gui_w_slider pic_bar(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w = 4,
                            uint8_t h = 8) {
  return gui_slider_bar(0, label, w, h, lo, hi, v, "");
}
// An on/off toggle labelled with its word and the on and off marks.
#define PIC_TOGGLE(ptr, word) \
  gui_w_toggle { ptr, -1, word "~166~#05#~160~~161~", "^HELP^", word "~166~#01#~162~~163~", "^HELP^" }

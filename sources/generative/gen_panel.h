// Panel pieces the generative sources share.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"

// A vertical bar filling from the bottom, w x h cells, over value in lo..hi.
inline gui_w_slider gen_slider(const char* label, int32_t lo, int32_t hi, int32_t* value, uint8_t w,
                               uint8_t h) {
  return gui_slider_bar(0, label, w, h, lo, hi, value, "");
}

// The knob shared by GUI_W_KNOB and GUI_W_KNOBFN: a 24 x 24 picture of a lit arc, turned by
// clicking or dragging on the arc and by the wheel.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "core/input.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets_pic.h"

namespace gui_knob {

// A knob whose range is empty divides by zero: it draws and changes nothing.
template <typename D>
bool usable(const D* d) {
  return d->maximum > d->minimum;
}

// Create and destroy: the 24 x 24 picture.
template <typename D>
void picture_life(int32_t msg, D* d) {
  if (msg == GUI_MSG_CREATE) {
    d->picture.pixels = nullptr;
    img_alloc8(&d->picture, 24, 24);
  }
  if (msg == GUI_MSG_DESTROY) gui_picture_free(&d->picture);
}

template <typename D>
void update(D* d, int32_t v) {
  if (v != d->shown) d->countdown = redraw_count;
  if (d->countdown <= 0) return;
  gui_knob_render(v, d->minimum, d->maximum, &d->picture);
  gui_blit_at_cell(0, 0, &d->picture);
  d->shown = v;
  --d->countdown;
}

// One event. The function form (fn) tests both dead-zone snaps and adds the wheel against the
// value read before the event, and always stores the wheel's sum.
template <typename D, typename Get, typename Set>
void input(D* d, Get get, Set set, bool fn) {
  if (!gui_mouse_in(0, 0, 23, 23)) {
    if (gui_capture.held && !gui_input.left_held) gui_capture.held = 0;
    return;
  }
  const int32_t lo = d->minimum, hi = d->maximum;
  const int32_t before = get();
  if (gui_input.left_held) {
    const int32_t a = gui_knob_angle_map[gui_input.y][gui_input.x];
    if (a <= 223) {
      const int32_t v = static_cast<int32_t>(lo + int64_t{a} * (int64_t{hi} - lo) / 223);
      if (std::llabs(int64_t{v} - before) < (int64_t{hi} - lo) / 4 || gui_input.left_pressed) set(v);
    } else {
      if (before < int64_t{lo} + 16) set(lo);
      if ((fn ? before : get()) > int64_t{hi} - 16) set(hi);
    }
    gui_capture.held = 1;
  } else {
    gui_capture.held = 0;
  }
  if (gui_input.wheel) {
    int64_t step = gui_input.wheel;
    if (!app_input.left_alt && int64_t{hi} - lo > 64) step *= app_input.left_ctrl ? 16 : 4;
    const int64_t v = (fn ? before : get()) + step;
    set(static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v));
  }
}

}  // namespace gui_knob

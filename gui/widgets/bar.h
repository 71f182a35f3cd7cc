// The value bar shared by GUI_W_SLIDER, GUI_W_SLIDERFN and the slider pair: picture, label,
// painting and the input rule, over any descriptor with the bar's leading fields.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/input.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace gui_bar {

inline int kind(uint8_t flags) { return flags & 3; }

// Kinds 0 and 1 draw into an 8-bit picture, kind 2 into a 32-bit one, kind 3 has none.
template <typename D>
void make_picture(D* d) {
  d->picture.pixels = nullptr;
  if (kind(d->flags) == 0 || kind(d->flags) == 1) img_alloc8(&d->picture, 8 * d->w, 8 * d->h);
  if (kind(d->flags) == 2) img_alloc32(&d->picture, 8 * d->w, 8 * d->h);
}

template <typename D>
void print_label(D* d, int32_t label_len) {
  if (!d->label || !d->label[0]) return;
  if (kind(d->flags) == 0 || kind(d->flags) == 2) gui_print_text(0, d->h, d->label);
  if (kind(d->flags) == 1) gui_print_text(-label_len, 0, d->label);
}

// The filled length for v, clamped to the bar so that a value outside the range stays inside
// the picture.
inline int32_t fill(int32_t v, int32_t lo, int32_t hi, int32_t n) {
  if (hi == lo) return 0;
  const int64_t f = (int64_t{v} - lo) * n / (int64_t{hi} - lo);
  return static_cast<int32_t>(f < 0 ? 0 : f > n ? n : f);
}

template <typename D>
void paint(D* d, int32_t v) {
  image& p = d->picture;
  const int k = kind(d->flags);
  if (k == 2 && d->draw) d->draw(d);
  if ((k != 0 && k != 1) || !p.pixels) return;
  const int32_t W = p.width, H = p.height;
  if (k == 0) {
    const int32_t f = fill(v, d->minimum, d->maximum, H);
    std::memset(p.pixels, 64, size_t(H - f) * W);
    std::memset(p.pixels + size_t(H - f) * W, 255, size_t(f) * W);
  } else {
    const int32_t f = fill(v, d->minimum, d->maximum, W);
    for (int32_t y = 0; y < H; ++y) {
      std::memset(p.pixels + size_t(y) * W, 255, size_t(f));
      std::memset(p.pixels + size_t(y) * W + f, 64, size_t(W - f));
    }
  }
}

// Repaints for `countdown` passes after a change of the value.
template <typename D>
void update(D* d, int32_t v) {
  if (v != d->shown) d->countdown = redraw_count;
  if (d->countdown <= 0) return;
  paint(d, v);
  gui_blit_at_cell(0, 0, &d->picture);
  d->shown = v;
  --d->countdown;
}

// Value at pointer position p along a bar of n pixels (p = n - 1 is the top for vertical bars).
inline int32_t at(int32_t lo, int32_t hi, int32_t p, int32_t n) {
  if (n <= 1) return lo;
  return static_cast<int32_t>(lo + (int64_t{hi} - lo) * p / (n - 1));
}

// One notch: left Alt steps single units; bars with fewer values than pixels step by 1 (both
// directions); else a pixel's worth, x4 with left Ctrl.
inline int32_t wheel_step(int32_t lo, int32_t hi, int32_t pixels) {
  const int64_t values = int64_t{hi} - lo + 1;
  if (app_input.left_alt || values < pixels) return 1;
  return static_cast<int32_t>(values / pixels) * (app_input.left_ctrl ? 4 : 1);
}

// The input rule; get() reads the bound value, set(v) stores one. A bar without a picture
// (kind 3) takes input as a vertical one: its owner draws what it stands for. Result 1 when label_test is on
// and this press fell on the label while the bar neither dragged nor stepped.
template <typename D, typename Get, typename Set>
int32_t input(D* d, int32_t label_len, int32_t label_test, Get get, Set set) {
  if (d->flags & 0x80) return 0;
  if (gui_capture.held && !gui_input.left_held) {
    gui_capture.held = 0;
    return 0;
  }
  const int k = kind(d->flags);
  const int32_t W = 8 * d->w, H = 8 * d->h;
  const int32_t lo = d->minimum, hi = d->maximum;
  int32_t on_label = 0;
  if (label_test && gui_input.left_pressed) {
    if (k == 1) on_label = gui_mouse_in(-8 * label_len, 0, -1, 7);
    if (k == 0 || k == 2) on_label = gui_mouse_in(0, H, 8 * label_len - 1, H + 7);
  }
  const int32_t mx = gui_input.x, my = gui_input.y;
  if (gui_mouse_in(0, 0, W - 1, H - 1)) {
    if (gui_input.left_held) {
      set(k == 1 ? at(lo, hi, mx, W) : at(lo, hi, H - 1 - my, H));
      gui_capture.held = 1;
    }
    if (gui_input.wheel) {
      const int64_t v = int64_t{get()} + int64_t{gui_input.wheel} * wheel_step(lo, hi, k == 1 ? W : H);
      set(static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v));
    }
    return 0;
  }
  if (gui_capture.held) {
    if (k == 1) set(mx < 0 ? lo : mx >= W ? hi : at(lo, hi, mx, W));
    if (k != 1) set(my < 0 ? hi : my >= H ? lo : at(lo, hi, H - 1 - my, H));
    return 0;
  }
  return on_label;
}

}  // namespace gui_bar

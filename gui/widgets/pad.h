// The two-dimensional pad shared by GUI_W_XYPAD and GUI_W_XYPADFN: a dotted cross over a dark
// picture, dragged with the left button, reset to its defaults by the right.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets_pic.h"

namespace gui_pad {

// A pad one pixel wide or high, or with an empty range, divides by zero: it draws and changes
// nothing.
template <typename D>
bool usable(const D* d) {
  return d->width > 1 && d->height > 1 && d->x_max > d->x_min && d->y_max > d->y_min;
}

inline int32_t cross_at(int32_t v, int32_t lo, int32_t hi, int32_t n) {
  return static_cast<int32_t>(std::floor(static_cast<float>(int64_t{v} - lo) * static_cast<float>(n - 1) /
                                             static_cast<float>(int64_t{hi} - lo) + 0.5f));
}

// x, y: the values shown; pull() refreshes them from the engine first (the function form).
template <typename D>
void update(D* d, const int32_t& x, const int32_t& y) {
  if (x != d->shown_x || y != d->shown_y) d->countdown = redraw_count;
  if (d->countdown <= 0) return;
  image& p = d->picture;
  if (p.pixels) {
    std::memset(p.pixels, 64, size_t(p.width) * p.height);
    if (d->background) d->background(d);
    const int32_t px = cross_at(x, d->x_min, d->x_max, d->width);
    const int32_t py = cross_at(y, d->y_min, d->y_max, d->height);
    if (px >= 0 && px < d->width && py >= 0 && py < d->height) {
      const int32_t dots[5][2] = {{0, 0}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}};
      for (const auto& o : dots) {
        const int32_t qx = px + o[0], qy = py + o[1];
        if (qx >= 0 && qx < p.width && qy >= 0 && qy < p.height) p.pixels[qy * p.width + qx] = 255;
      }
    }
    gui_blit_at_cell(0, 0, &p);
  }
  d->shown_x = x;
  d->shown_y = y;
  --d->countdown;
}

// x, y: the working values; push() stores them after each change (the function form).
template <typename D, typename Push>
void input(D* d, int32_t& x, int32_t& y, Push push) {
  if (!gui_mouse_in(0, 0, d->width - 1, d->height - 1)) {
    if (gui_capture.held && !gui_input.left_held) gui_capture.held = 0;
    return;
  }
  if (gui_input.left_held) {
    gui_capture.held = 1;
    x = static_cast<int32_t>(d->x_min + (int64_t{d->x_max} - d->x_min) * gui_input.x / (d->width - 1));
    y = static_cast<int32_t>(d->y_min + (int64_t{d->y_max} - d->y_min) * gui_input.y / (d->height - 1));
    push();
  } else {
    gui_capture.held = 0;
  }
  if (gui_input.right_held) {
    x = d->x_default;
    y = d->y_default;
    push();
  }
}

template <typename D>
void create(D* d) {
  d->picture.pixels = nullptr;
  if (d->width > 0 && d->height > 0) img_alloc8(&d->picture, d->width, d->height);
}

}  // namespace gui_pad

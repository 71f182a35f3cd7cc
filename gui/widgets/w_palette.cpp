/*
 * Lets the user pick a colour and writes it to three int channels. The widget owns a 40 by 40
 * picture, filled from gui_palette_template on draw; input reads colours back from its pixels or
 * moves the hue index, and update repaints and blits it while the countdown runs. The capture flag
 * and drag together record which area a held button belongs to.
 */
#include <algorithm>

#include "core/input.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets_pic.h"

namespace {
// Each channel is clamped before packing, so the result lies in 0..0xFFFFFF and can't equal the -1
// that shown uses for nothing drawn yet.
int32_t colour_of(const gui_w_palette* d) {
  auto channel = [](const int32_t* c) { return static_cast<int32_t>(std::clamp(*c, 0, 255)); };
  return channel(d->red) << 16 | channel(d->green) << 8 | channel(d->blue);
}

// One wheel event on the square or the strip: the hue moves, the channels stay.
void hue_step(gui_w_palette* d) {
  int32_t step = gui_input.wheel * (app_input.left_alt ? 1 : app_input.left_ctrl ? 16 : 4);
  // The index stays in 0..255: 250 plus a step of 16 gives 266, which wraps to 11.
  int32_t i = d->index + step % 255;
  while (i < 0) i += 255;
  while (i > 255) i -= 255;
  d->index = i;
  d->countdown = redraw_count;
}

void swatch_fill(gui_w_palette* d, int32_t c) {
  auto* px = reinterpret_cast<uint32_t*>(d->picture.pixels);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 32; x < 40; ++x) px[y * 40 + x] = static_cast<uint32_t>(c);
}

void input(gui_w_palette* d) {
  if (gui_capture.held && !gui_input.left_held) {
    d->drag = 0;
    gui_capture.held = 0;
    return;
  }
  // Drag is 1 for a press begun on the square and 2 for the strip, so a strip drag crossing the
  // square picks no colour.
  if (gui_mouse_in(0, 0, 31, 31) && d->drag != 2) {
    if (gui_input.left_held) {
      const uint32_t c = reinterpret_cast<const uint32_t*>(d->picture.pixels)[gui_input.y * 40 + gui_input.x];
      *d->red = static_cast<int32_t>(c >> 16 & 255);
      *d->green = static_cast<int32_t>(c >> 8 & 255);
      *d->blue = static_cast<int32_t>(c & 255);
      gui_capture.held = 1;
      d->drag = 1;
    } else if (gui_input.wheel) {
      hue_step(d);
    }
    return;
  }
  if (gui_mouse_in(0, 32, 39, 39)) {
    if (gui_input.left_held && d->drag != 1) {
      // Scales x 0..39 to 0..255: x 20 gives 130.
      d->index = gui_input.x * 255 / 39;
      d->countdown = redraw_count;
      gui_capture.held = 1;
      d->drag = 2;
    } else if (gui_input.wheel) {
      hue_step(d);
    }
  }
}
}  // namespace

// The colour picker: a square of the current hue at every light and saturation, the swatch of
// the colour, and the hue strip below.
void gui_w_palette_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_palette*>(p);
  switch (msg) {
    case GUI_MSG_CREATE:
      d->picture.pixels = nullptr;
      img_alloc32(&d->picture, 40, 40);
      break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
  if (!d->red || !d->green || !d->blue || !d->picture.pixels || !gui_palette_template.pixels) return;
  switch (msg) {
    case GUI_MSG_DRAW:
      // Forces the next update to see a changed colour and refill the swatch columns.
      d->shown = -1;
      d->index = gui_palette_nearest(d);
      std::copy_n(gui_palette_template.pixels, 40 * 40 * 4, d->picture.pixels);
      gui_palette_swatch(d);
      d->countdown = redraw_count;
      d->drag = 0;
      break;
    case GUI_MSG_UPDATE: {
      const int32_t c = colour_of(d);
      if (c != d->shown) d->countdown = redraw_count;
      if (d->countdown <= 0) break;
      if (c == d->shown) {
        gui_palette_swatch(d);
      } else {
        swatch_fill(d, c);
        if (d->shown == -1) gui_palette_swatch(d);
        d->shown = c;
      }
      gui_blit_at_cell(0, 0, &d->picture);
      --d->countdown;
      break;
    }
    case GUI_MSG_INPUT: input(d); break;
    default: break;
  }
}

/*
 * Keeps one 80 x 60 thumbnail for each mixer row 0..3 and builds the panel that shows it above the
 * zoom and pan controls. swfplay_build_panel comes first: it allocates the images, and until then
 * swfplay_thumb_store drops the frames it is given. A stored frame is shrunk into its row's image
 * and marked fresh; the panel's update hook points the picture at that image and asks for a
 * preview render when no fresh one is there.
 */
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "core/globals.h"
#include "gui/src_panel.h"
#include "sources/media/media_panels.h"
#include "sources/media/swfplay.h"

image swfplay_thumbs[4];
uint8_t swfplay_thumb_fresh[4];

namespace {
gui_window panel{};
void update(int32_t);
void pad_draw(gui_w_xypad* d) {
  image& p = d->picture;
  // 29 is the middle of a 59-pixel side (0..58), so the cross leaves 29 pixels on either side; a
  // smaller picture has no such column or row.
  if (!p.pixels || p.width <= 29 || p.height <= 29) return;
  for (int32_t y = 0; y < p.height; ++y) p.pixels[int64_t{y} * p.width + 29] = 128;
  for (int32_t x = 0; x < p.width; ++x) p.pixels[int64_t{29} * p.width + x] = 128;
}
gui_w_hook w_hook{2, update};
gui_w_picture w_picture{nullptr, "^HELP^", nullptr, nullptr, 0};
const gui_w_label w_zoom_label{"Z8M"};
gui_w_slider w_zoom{};
gui_w_xypad w_pad{};
const gui_layout_row rows[] = {{GUI_W_HOOK, 0, 0, &w_hook},
                               {GUI_W_PICTURE, 1, 0, &w_picture},
                               {GUI_W_LABEL, 33, 0, const_cast<gui_w_label*>(&w_zoom_label)},
                               {GUI_W_SLIDER, 33, 1, &w_zoom},
                               {GUI_W_XYPAD, 12, 0, &w_pad},
                               {-1, 0, 0, nullptr}};

void update(int32_t) {
  const int32_t r0 = gui_srcpanel_row_of(0);
  w_picture.picture = r0 >= 0 && r0 < 4 ? &swfplay_thumbs[r0] : nullptr;
  w_picture.countdown = redraw_count;
  const int32_t r = src_panel_row();
  if (r >= 0 && r < 4 && !swfplay_thumb_fresh[r]) src_panel_preview_render(r);
  // Using the flag up here makes the next update ask for a preview again, unless a new frame has
  // been stored by then.
  if (r0 >= 0 && r0 < 4) swfplay_thumb_fresh[r0] = 0;
}
}  // namespace

void swfplay_thumb_store(int32_t row, const uint32_t* frame) {
  if (row < 0 || row > 3 || !frame || !gui_present || row != gui_srcpanel_row_of(0)) return;
  image& p = swfplay_thumbs[row];
  if (!p.pixels || p.width != 80 || p.height != 60) return;
  gfx_thumb80x60(reinterpret_cast<uint32_t*>(p.pixels), frame);
  swfplay_thumb_fresh[row] = 1;
}

// "QFLASH": thumbnail, zoom slider and pan pad over the live block; one panel, no private copies.
void swfplay_build_panel(source_ctx* ctx) {
  for (int32_t r = 0; r < 4; ++r) {
    // The old pixels are freed before the struct is cleared, so building the panel again does not
    // leak them.
    img_free(&swfplay_thumbs[r]);
    swfplay_thumbs[r] = image{};
    img_alloc32(&swfplay_thumbs[r], 80, 60);
    swfplay_thumb_fresh[r] = 0;
  }
  w_zoom = gui_slider_bar(0, nullptr, 3, 4, 100, 400, &swfplay_live.zoom, "");
  w_pad = gui_w_xypad{};
  w_pad.width = w_pad.height = 59;
  w_pad.x_min = w_pad.y_min = -256;
  w_pad.x_max = w_pad.y_max = 256;
  w_pad.x = &swfplay_live.pan_x;
  w_pad.y = &swfplay_live.pan_y;
  w_pad.shown_x = w_pad.shown_y = -1;
  w_pad.help = "";
  w_pad.background = pad_draw;
  src_panel_build(&panel, "QFLASH", rows);
  panel.is_private = 0;
  ctx->panel1 = &panel;
  ctx->panel2 = nullptr;
}

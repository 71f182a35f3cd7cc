/*
 * Shows a small picture of the capture source for each of the four mixer rows. Building the panel
 * allocates the thumbnails, capture_preview_store fills one from a frame and marks it valid, and
 * the update hook points the picture widget at the selected row's thumbnail.
 */
#include "core/globals.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "gui/src_panel.h"
#include "sources/media/media_panels.h"

image capture_previews[4];
uint8_t capture_preview_valid[4];

namespace {
gui_window panel{};
gui_w_hook w_hook{2, capture_panel_update};
gui_w_picture w_picture{nullptr, "^HELP^", nullptr, nullptr, 0};
const gui_layout_row rows[] = {{GUI_W_HOOK, 0, 0, &w_hook}, {GUI_W_PICTURE, 1, 0, &w_picture}, {-1, 0, 0, nullptr}};
}  // namespace

void capture_panel_update(int32_t) {
  const int32_t r = src_panel_row();
  if (r < 0 || r > 3) {
    w_picture.picture = nullptr;
    return;
  }
  w_picture.picture = &capture_previews[r];
  w_picture.countdown = redraw_count;
  // A render is requested only when no frame was stored since the last update; clearing the flag
  // below makes each stored thumbnail count once.
  if (!capture_preview_valid[r]) src_panel_preview_render(r);
  capture_preview_valid[r] = 0;
}

void capture_preview_store(int32_t row, const uint32_t* frame) {
  if (row < 0 || row > 3 || !frame || !gui_present) return;
  // No pixels means the panel has not been built, so there is nowhere to draw.
  if (!capture_previews[row].pixels) return;
  src_panel_preview_thumb(&capture_previews[row], frame);
  capture_preview_valid[row] = 1;
}

// "CAPTURE": the background, the update hook and the 80 x 60 preview; one panel.
void capture_build_panel(source_ctx* ctx) {
  for (int32_t r = 0; r < 4; ++r) {
    img_free(&capture_previews[r]);
    capture_previews[r] = image{};
    img_alloc32(&capture_previews[r], 80, 60);
    capture_preview_valid[r] = 0;
  }
  src_panel_build(&panel, "CAPTURE", rows);
  ctx->panel1 = &panel;
  ctx->panel2 = nullptr;
}

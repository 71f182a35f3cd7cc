#include <algorithm>
#include <cstring>

#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets_pic.h"

namespace {
// The newest column: a bar from the centre row up (v >= 0) or down (v < 0), v / scale rows long.
void scroll_in(gui_w_scope* d, int32_t v) {
  image& p = d->picture;
  const int32_t W = p.width, H = p.height, mid = H / 2;
  for (int32_t y = 0; y < H; ++y) std::memmove(p.pixels + size_t(y) * W, p.pixels + size_t(y) * W + 1, size_t(W - 1));
  int64_t top = mid, bottom = mid;
  if (v >= 0) top = std::max<int64_t>(0, mid - int64_t{v} / d->scale);
  else bottom = std::min<int64_t>(H - 1, mid + -int64_t{v} / d->scale);
  for (int32_t y = 0; y < H; ++y) p.pixels[size_t(y) * W + W - 1] = y >= top && y <= bottom ? 255 : 64;
}

void offset_to(gui_w_scope* d, int32_t v) {
  if (d->offset) *d->offset = v;
}
}  // namespace

// A value traced over time, scrolling left one pixel a frame; dragging in it writes an offset.
void gui_w_scope_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_scope*>(p);
  switch (msg) {
    case GUI_MSG_CREATE:
      d->picture.pixels = nullptr;
      if (d->w > 0 && d->h > 0) img_alloc8(&d->picture, 8 * d->w, 8 * d->h);
      break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
  // A scale of 0 divides by zero: such a scope draws and changes nothing.
  if (!d->value || d->scale == 0 || !d->picture.pixels) return;
  image& pic = d->picture;
  const int32_t W = pic.width, H = pic.height;
  switch (msg) {
    case GUI_MSG_DRAW:
      std::memset(pic.pixels, 64, size_t(W) * H);
      std::memset(pic.pixels + size_t(H / 2) * W, 255, size_t(W));
      break;
    case GUI_MSG_UPDATE:
      scroll_in(d, *d->value);
      gui_blit_at_cell(0, 0, &pic);
      break;
    case GUI_MSG_INPUT:
      if (gui_mouse_in(0, 0, W - 1, H - 1)) {
        if (gui_input.left_held) {
          gui_capture.held = 1;
          offset_to(d, static_cast<int32_t>((int64_t{H / 2} - gui_input.y) * d->scale));
        } else {
          gui_capture.held = 0;
          offset_to(d, 0);
        }
      } else if (gui_capture.held && !gui_input.left_held) {
        gui_capture.held = 0;
        offset_to(d, 0);
      }
      break;
    default: break;
  }
}

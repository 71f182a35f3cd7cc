/*
 * Shows and edits two pointed-to ints as one pad position. Create and destroy are handled ahead of
 * the pointer check, so the picture is freed even when x or y is missing.
 */
#include "gui/widgets/pad.h"

// A pad over two ints.
void gui_w_xypad_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_xypad*>(p);
  switch (msg) {
    case GUI_MSG_CREATE: gui_pad::create(d); break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
  if (!d->x || !d->y || !gui_pad::usable(d)) return;
  switch (msg) {
    case GUI_MSG_DRAW:
      d->shown_x = *d->x;
      d->shown_y = *d->y;
      d->countdown = redraw_count;
      break;
    case GUI_MSG_UPDATE: gui_pad::update(d, *d->x, *d->y); break;
    case GUI_MSG_INPUT: gui_pad::input(d, *d->x, *d->y, [] {}); break;
    default: break;
  }
}

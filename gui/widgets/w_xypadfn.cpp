#include "gui/widgets/pad.h"

// A pad through a getter that fills its working pair and a setter that stores it.
void gui_w_xypadfn_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_xypadfn*>(p);
  switch (msg) {
    case GUI_MSG_CREATE: gui_pad::create(d); break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
  if (!d->get || !d->set || !gui_pad::usable(d)) return;
  switch (msg) {
    case GUI_MSG_DRAW:
      d->get(d);
      d->shown_x = d->x;
      d->shown_y = d->y;
      d->countdown = redraw_count;
      break;
    case GUI_MSG_UPDATE:
      d->get(d);
      gui_pad::update(d, d->x, d->y);
      break;
    case GUI_MSG_INPUT: gui_pad::input(d, d->x, d->y, [d] { d->set(d); }); break;
    default: break;
  }
}

#include "gui/widgets/bar.h"

// The bar through a getter and a setter: no glide, the label measured when it is printed.
void gui_w_sliderfn_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_sliderfn*>(p);
  if ((!d->get || !d->set) && msg <= GUI_MSG_INPUT) return;
  switch (msg) {
    case GUI_MSG_CREATE:
      d->shown = d->get ? d->get() : 0;
      gui_bar::make_picture(d);
      break;
    case GUI_MSG_DRAW:
      d->shown = d->get();
      gui_bar::print_label(d, gui_text_len(d->label));
      d->countdown = redraw_count;
      break;
    case GUI_MSG_UPDATE: gui_bar::update(d, d->get()); break;
    case GUI_MSG_INPUT: gui_bar::input(d, gui_text_len(d->label), 0, d->get, d->set); break;
    case GUI_MSG_DESTROY: gui_picture_free(&d->picture); break;
    default: break;
  }
}

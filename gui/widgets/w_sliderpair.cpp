#include "gui/gui_widgets_pic.h"
#include "gui/widgets/bar.h"

namespace {
gui_w_slider* current(gui_w_sliderpair* d) { return *d->flag ? d->b : d->a; }

// The flag changed (a label click, an event, a loaded state): show the other slider.
void follow_flag(gui_w_sliderpair* d) {
  if (*d->flag == d->shown_flag) return;
  d->shown_flag = *d->flag;
  gui_slider_show(current(d));
}
}  // namespace

// Two sliders in one place; clicking the shown one's label swaps them.
void gui_w_sliderpair_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_sliderpair*>(p);
  if (!d->a || !d->b || !d->flag) return;
  if (msg <= GUI_MSG_HIDE) follow_flag(d);
  switch (msg) {
    case GUI_MSG_CREATE:
      for (gui_w_slider* s : {d->a, d->b}) {
        s->label_len = gui_text_len(s->label);
        gui_bar::make_picture(s);
      }
      break;
    case GUI_MSG_DESTROY:
      gui_picture_free(&d->a->picture);
      gui_picture_free(&d->b->picture);
      break;
    case GUI_MSG_DRAW:
      gui_slider_show(current(d));
      d->shown_flag = *d->flag;
      break;
    case GUI_MSG_UPDATE: gui_slider_update(current(d)); break;
    case GUI_MSG_INPUT:
      if (gui_slider_input(current(d), 1)) {
        *d->flag = !*d->flag;
        follow_flag(d);
      }
      break;
    default: break;
  }
}

#include "gui/gui_widgets.h"

// Routing of the menu bar; its painter and input come with the menus themselves.
void gui_w_menu_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_menu*>(p);
  switch (msg) {
    case GUI_MSG_DRAW:
      if (d->painter) d->painter(d, 0);
      break;
    case GUI_MSG_UPDATE:
      if (d->current != d->shown || d->redraw) {
        if (d->painter) d->painter(d, 1);
        d->shown = d->current;
        d->redraw = 0;
        if (d->painter) d->painter(d, 0);
      }
      break;
    case GUI_MSG_INPUT:
      if (gui_input.left_held && d->input) d->input(d);
      break;
    case GUI_MSG_HIDE:
      if (d->painter) d->painter(d, 2);
      break;
    default: break;
  }
}

/*
 * Passes draw, update, input and hide on to a nested window, which first takes the current origin
 * and area on every message, so it follows its parent.
 */
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

// Another window at the widget's cell, with the parent's size.
void gui_w_child_proc(int32_t msg, void* p) {
  gui_window* w = static_cast<gui_w_child*>(p)->child;
  if (!w) return;
  w->x = gui_origin.col;
  w->y = gui_origin.row;
  w->w = gui_area.w;
  w->h = gui_area.h;
  if (w->before) w->before();
  // The private load and save bracket the dispatch and sit inside the before and after hooks.
  if (w->is_private) gui_window_private_load(w);
  switch (msg) {
    case GUI_MSG_DRAW: gui_window_draw(w); break;
    case GUI_MSG_UPDATE: gui_window_update(w); break;
    case GUI_MSG_INPUT: gui_window_input(w); break;
    case GUI_MSG_HIDE: gui_window_close(w); break;
    default: break;
  }
  if (w->is_private) gui_window_private_save(w);
  if (w->after) w->after();
}

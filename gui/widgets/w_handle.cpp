/*
 * Lets the owner's callbacks place, draw and hit-test a handle, while this code tracks the drag. A
 * getter result of -1 means there is no handle to draw or grab.
 */
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

// A handle on a horizontal strip of n pixels, dragged along it (the play position, loop ends).
void gui_handle_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_handle*>(p);
  if (!d->get || !d->set || d->n <= 0) return;
  switch (msg) {
    case GUI_MSG_DRAW: d->dragging = 0; break;
    case GUI_MSG_UPDATE: {
      const int32_t pos = d->get(d->n);
      // Frozen during a drag, so position stays where the handle was grabbed and moves are
      // measured from there.
      if (!d->dragging) d->position = pos;
      if (pos != -1 && d->draw) d->draw(8 * gui_origin.col + pos, 8 * gui_origin.row);
      break;
    }
    case GUI_MSG_INPUT: {
      const int32_t x = gui_input.x;
      if (gui_capture.held && (!gui_input.left_held || d->get(d->n) == -1)) {
        gui_capture.held = 0;
        d->dragging = 0;
        break;
      }
      if (gui_input.left_pressed && d->jump && d->jump()) {
        d->set(x, d->n);
        // Read back at once so the hit test below can grab the handle within the same press.
        d->position = d->get(d->n);
      }
      if (d->position == -1) break;
      if (!gui_capture.held && gui_input.left_pressed && d->hit && d->hit(d->position, 0)) {
        gui_capture.held = 1;
        d->grab_x = x;
        d->dragging = 1;
      }
      if (!gui_capture.held) break;
      if (x < 0) {
        d->set(0, d->n);
      } else if (x >= d->n) {
        d->set(d->n - 1, d->n);
      } else {
        // Grabbed at x = 43 with position 40, a pointer at 50 sets 47, keeping the offset.
        const int32_t to = d->position + x - d->grab_x;
        if (to >= 0 && to < d->n) d->set(to, d->n);
      }
      break;
    }
    default: break;
  }
}

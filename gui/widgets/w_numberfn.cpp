/*
 * Shows an int read through a getter and steps it with the wheel. Update reprints the digits only
 * when the getter's answer differs from the one last printed; without a getter nothing happens.
 */
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

// A three-digit int through getter and setter; the wheel only.
void gui_w_numberfn_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_numberfn*>(p);
  if (!d->get) return;
  switch (msg) {
    case GUI_MSG_DRAW: {
      const int32_t v = d->get();
      gui_print(0, 0, "%03d%s", v, d->label ? d->label : "");
      d->shown = v;
      break;
    }
    case GUI_MSG_UPDATE: {
      const int32_t v = d->get();
      if (v != d->shown) {
        gui_print(0, 0, "%03d", v);
        d->shown = v;
      }
      break;
    }
    case GUI_MSG_INPUT:
      // A missing setter makes the number read-only.
      if (d->set && gui_mouse_in(0, 0, 24, 7) && gui_input.wheel)
        d->set(gui_clamp(d->get() + gui_wheel_step(gui_input.wheel, 4), d->minimum, d->maximum));
      break;
    default: break;
  }
}

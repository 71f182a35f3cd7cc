/*
 * Prints an int as three digits and edits it in place. Draw prints the number with its label,
 * update reprints the digits alone once the value differs from shown, and input only writes the
 * value, leaving the printing to the next update.
 */
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

// A three-digit int: vertical drag (one pixel up adds one) and the wheel (x4 with left Ctrl).
void gui_w_number_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_number*>(p);
  if (!d->value) return;
  switch (msg) {
    case GUI_MSG_DRAW:
      gui_print(0, 0, "%03d%s", *d->value, d->label ? d->label : "");
      d->shown = *d->value;
      break;
    case GUI_MSG_UPDATE:
      if (*d->value != d->shown) {
        gui_print(0, 0, "%03d", *d->value);
        d->shown = *d->value;
      }
      break;
    case GUI_MSG_INPUT:
      if (gui_capture.held) {
        if (!gui_input.left_held) {
          gui_capture.held = 0;
          d->anchor = -1;
        } else {
          *d->value = gui_clamp(*d->value + d->anchor - gui_input.y, d->minimum, d->maximum);
          // Moving the anchor makes each pass relative: anchor 100 and y 97 add 3, then 97 is the
          // new anchor.
          d->anchor = gui_input.y;
        }
        break;
      }
      if (!gui_mouse_in(0, 0, 24, 7)) break;
      if (gui_input.wheel) {
        *d->value = gui_clamp(*d->value + gui_wheel_step(gui_input.wheel, 4), d->minimum, d->maximum);
      } else if (gui_input.left_held) {
        gui_capture.held = 1;
        d->anchor = gui_input.y;
      }
      break;
    default: break;
  }
}

/*
 * Prints an int through an optional format and edits it by vertical drag or wheel. Draw and a
 * changed value both go through show, which reprints the whole text and remembers the value.
 */
#include <cstdio>

#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

namespace {
void show(gui_w_numberfmt* d) {
  // The format is the panel's own constant with one integer conversion.
  char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The value is passed twice; a format with one conversion uses the first and ignores the other.
  // Longer text is cut to 255 characters.
  std::snprintf(text, sizeof text, d->format ? d->format : "%d", *d->value, *d->value);
#pragma GCC diagnostic pop
  gui_print_text(0, 0, text);
  d->shown = *d->value;
}
}  // namespace

void gui_w_numberfmt_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_numberfmt*>(p);
  if (!d->value) return;
  switch (msg) {
    case GUI_MSG_DRAW: show(d); break;
    case GUI_MSG_UPDATE:
      if (*d->value != d->shown) show(d);
      break;
    case GUI_MSG_INPUT:
      if (gui_capture.held) {
        if (!gui_input.left_held) {
          gui_capture.held = 0;
          d->anchor = -1;
        } else {
          *d->value = gui_clamp(*d->value + d->anchor - gui_input.y, d->minimum, d->maximum);
          d->anchor = gui_input.y;
        }
      }
      // Reached during a drag too, so the wheel still works then.
      if (!gui_mouse_in(0, 0, 8 * d->width, 7)) break;
      if (gui_input.wheel) {
        *d->value = gui_clamp(*d->value + gui_wheel_step(gui_input.wheel, 4), d->minimum, d->maximum);
      } else if (gui_input.left_held && !gui_capture.held) {
        gui_capture.held = 1;
        d->anchor = gui_input.y;
      }
      break;
    default: break;
  }
}

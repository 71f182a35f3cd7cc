#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

// A label; a press on it calls the procedure.
void gui_w_button_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_button*>(p);
  if (msg == GUI_MSG_DRAW && d->label) gui_print_text(0, 0, d->label);
  if (msg == GUI_MSG_INPUT && gui_input.left_pressed && d->click &&
      gui_mouse_in(0, 0, 8 * gui_text_len(d->label) - 1, 7))
    d->click();
}

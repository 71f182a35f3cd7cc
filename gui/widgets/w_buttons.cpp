#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

// Text buttons sharing one procedure, which gets the index of the button pressed.
void gui_buttons_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_buttons*>(p);
  if (!d->items) return;
  for (int32_t i = 0; i < d->n; ++i) {
    const gui_button_item& b = d->items[i];
    const int32_t w = gui_text_len(b.label);
    switch (msg) {
      case GUI_MSG_DRAW:
        if (b.label) gui_print_text(b.col, b.row, b.label);
        break;
      case GUI_MSG_HIDE: gui_cells_fill(gui_origin.col + b.col, gui_origin.row + b.row, w, 1, 255, 0); break;
      case GUI_MSG_INPUT:  // overlapping buttons all fire, in index order
        if (gui_input.left_pressed && d->click && gui_mouse_in(8 * b.col, 8 * b.row, 8 * b.col + 8 * w - 1, 8 * b.row + 7))
          d->click(i);
        break;
      default: break;
    }
  }
}

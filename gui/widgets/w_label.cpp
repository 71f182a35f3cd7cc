#include "gui/gui_widgets.h"

// Static text with inline codes.
void gui_w_label_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_label*>(p);
  if (msg == GUI_MSG_DRAW && d->text) gui_print_text(0, 0, d->text);
}

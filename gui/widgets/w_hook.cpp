#include "gui/gui_widgets.h"

// Calls its procedure with 1 << m for the messages m of its mask (draw, update, input, hide).
void gui_w_hook_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_hook*>(p);
  if (msg >= 0 && msg <= 3 && (d->mask >> msg) & 1 && d->proc) d->proc(1 << msg);
}

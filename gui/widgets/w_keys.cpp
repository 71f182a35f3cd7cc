#include "gui/gui_widgets.h"

// The key handler of its window; with grab set, showing it takes the keyboard.
void gui_w_keys_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_keys*>(p);
  if (msg == GUI_MSG_DRAW && d->grab) gui_key_grab = 1;
  if (msg == GUI_MSG_INPUT && d->proc) d->proc();
  if (msg == GUI_MSG_HIDE && d->grab) gui_key_grab = 0;
}

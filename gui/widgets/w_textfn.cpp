/*
 * Keeps a bounded copy of the getter's text, which later updates compare against and whose length
 * sets the clickable width.
 */
#include <cstring>

#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
void show(gui_w_textfn* d, const char* t) {
  // When the text is the copy itself it stays in place, as strncpy must not work on overlapping
  // memory.
  if (t != d->shown) {
    std::strncpy(d->shown, t ? t : "", sizeof d->shown - 1);
    d->shown[sizeof d->shown - 1] = 0;
  }
  d->shown_len = gui_text_len(d->shown);
  gui_print_text(0, 0, d->shown);
}
}  // namespace

// A text from a getter, printed again when it changes or the getter forces it.
void gui_w_textfn_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_textfn*>(p);
  uint8_t force = 0;
  switch (msg) {
    case GUI_MSG_DRAW:
      show(d, d->get ? d->get(d->arg, &force) : "");
      break;
    case GUI_MSG_UPDATE: {
      if (!d->get) break;
      const char* t = d->get(d->arg, &force);
      if (!t) t = "";
      // Compares no more than the copy can hold; otherwise a longer text would differ at every
      // update.
      if (force || std::strncmp(t, d->shown, sizeof d->shown - 1) != 0) show(d, t);
      break;
    }
    case GUI_MSG_INPUT:
      if (d->click && gui_mouse_in(0, 0, 8 * d->shown_len, 7)) d->click(d->arg);
      break;
    default: break;
  }
}

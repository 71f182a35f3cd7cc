#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
const char* label(const gui_w_toggle* d) { return *d->value ? d->on_label : d->off_label; }
}  // namespace

// An on/off byte with two labels; a press on the shown label flips its lowest bit.
void gui_w_toggle_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_toggle*>(p);
  if (!d->value) return;
  switch (msg) {
    case GUI_MSG_UPDATE:
      if (*d->value == d->shown) break;
      [[fallthrough]];
    case GUI_MSG_DRAW:
      d->shown = *d->value;
      if (label(d)) gui_print_text(0, 0, label(d));
      break;
    case GUI_MSG_INPUT:
      if (gui_input.left_pressed && gui_mouse_in(0, 0, 8 * gui_text_len(label(d)) - 1, 7))
        *d->value = static_cast<uint8_t>(*d->value ^ 1);
      break;
    default: break;
  }
}

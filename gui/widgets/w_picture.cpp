/*
 * Blits a picture while its countdown is nonzero, calling the optional update hook first, so a
 * countdown set by the hook counts in the same pass.
 */
#include "gui/gui_prims.h"
#include "gui/gui_widgets.h"
#include "gui/gui_text.h"

// A picture drawn on the update passes its countdown allows.
void gui_w_picture_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_picture*>(p);
  switch (msg) {
    case GUI_MSG_DRAW: d->countdown = redraw_count; break;
    case GUI_MSG_UPDATE:
      if (d->update) d->update(d);
      if (d->countdown != 0) {
        if (d->picture) gui_picture_at_cell(0, 0, d->picture);
        --d->countdown;
      }
      break;
    case GUI_MSG_INPUT:
      if (d->input) d->input(d);
      break;
    default: break;
  }
}

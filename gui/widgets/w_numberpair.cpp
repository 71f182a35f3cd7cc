/*
 * Lets two numbers share one place, a flag choosing which of them is printed and edited. The flag
 * last printed is kept, so a change made elsewhere is noticed before the message itself is
 * handled; drag and wheel then work on the current number only.
 */
#include "core/input.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets_pic.h"

namespace {
gui_w_number* current(gui_w_numberpair* d) { return *d->flag ? d->b : d->a; }

void print_whole(gui_w_number* n) {
  gui_print(0, 0, "%03d%s", *n->value, n->label ? n->label : "");
  n->shown = *n->value;
}
}  // namespace

// Two three-digit numbers in one place; clicking the label swaps them.
void gui_w_numberpair_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_numberpair*>(p);
  if (!d->a || !d->b || !d->flag || !d->a->value || !d->b->value) return;
  // On a changed flag the other number is printed whole, because the digits-only print of an
  // update would leave the old label standing.
  if (msg <= GUI_MSG_HIDE && *d->flag != d->shown_flag) {
    d->shown_flag = *d->flag;
    print_whole(current(d));
  }
  gui_w_number* n = current(d);
  switch (msg) {
    case GUI_MSG_DRAW:
      print_whole(n);
      d->shown_flag = *d->flag;
      break;
    case GUI_MSG_UPDATE:
      if (*n->value != n->shown) {
        gui_print(0, 0, "%03d", *n->value);
        n->shown = *n->value;
      }
      break;
    case GUI_MSG_INPUT: {
      const int32_t label_w = gui_text_len(n->label);
      // The label follows three digits of 8 pixels each: a label of length 2 covers x 24 to 39.
      const bool label_click = gui_input.left_pressed && gui_mouse_in(24, 0, 8 * label_w + 23, 7);
      if (gui_capture.held) {
        if (!gui_input.left_held) {
          gui_capture.held = 0;
          n->anchor = -1;
        } else {
          *n->value = gui_clamp(*n->value + n->anchor - gui_input.y, n->minimum, n->maximum);
          n->anchor = gui_input.y;
        }
      } else if (gui_mouse_in(0, 0, 24, 7)) {
        if (gui_input.wheel) {
          *n->value = gui_clamp(*n->value + gui_wheel_step(gui_input.wheel, 4), n->minimum, n->maximum);
        } else if (gui_input.left_held) {
          gui_capture.held = 1;
          n->anchor = gui_input.y;
        }
      }
      if (label_click) {
        *d->flag = !*d->flag;
        // Recorded at once, so the next message doesn't take this swap for an outside change.
        d->shown_flag = *d->flag;
        print_whole(current(d));
      }
      break;
    }
    default: break;
  }
}

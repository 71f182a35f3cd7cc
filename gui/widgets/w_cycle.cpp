/*
 * Shows the label of the current state and asks the setter for the next one on a press. The
 * record's current is a cached copy: draw() refreshes it from the getter, and update redraws when
 * the two differ.
 */
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
bool in_range(const gui_w_cycle* d) { return d->entries && d->current >= 0 && d->current < d->n; }

void draw(gui_w_cycle* d) {
  d->current = d->get ? d->get() : d->current;
  if (in_range(d) && d->entries[d->current].label) gui_print_text(0, 0, d->entries[d->current].label);
}
}  // namespace

void gui_cycle_draw(gui_w_cycle* d) { draw(d); }
void gui_cycle_update(gui_w_cycle* d) {
  if (d->get && d->get() != d->current) draw(d);
}

// n states through getter and setter; a press on the label advances (the next update shows it).
void gui_w_cycle_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_cycle*>(p);
  switch (msg) {
    case GUI_MSG_DRAW: draw(d); break;
    case GUI_MSG_UPDATE: gui_cycle_update(d); break;
    case GUI_MSG_INPUT:
      // The range test comes first because the label lookup indexes entries. With n = 3, state 2
      // wraps to 0.
      if (in_range(d) && gui_input.left_pressed && d->set &&
          gui_mouse_in(0, 0, 8 * gui_text_len(d->entries[d->current].label) - 1, 7))
        d->set((d->current + 1) % d->n);
      break;
    default: break;
  }
}

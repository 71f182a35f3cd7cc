/*
 * Routes each message to whichever of two cycle records the selector picks, reusing the single
 * cycle's draw and update.
 */
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

void gui_cycle_draw(gui_w_cycle* d);
void gui_cycle_update(gui_w_cycle* d);

// Two cycle records behind one label: the label's front flips them, its last three cells cycle.
void gui_w_cyclepair_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_cyclepair*>(p);
  gui_w_cycle* c = d->selector ? d->second : d->first;
  if (!c) return;
  switch (msg) {
    case GUI_MSG_DRAW: gui_cycle_draw(c); break;
    case GUI_MSG_UPDATE: gui_cycle_update(c); break;
    case GUI_MSG_INPUT: {
      if (!gui_input.left_pressed || !c->entries || c->current < 0 || c->current >= c->n) break;
      const int32_t len = gui_text_len(c->entries[c->current].label);
      // The bounds are inclusive: a 10-cell label flips on pixels 0 to 55 and cycles on 56 to 79.
      if (gui_mouse_in(0, 0, 8 * len - 25, 7)) {
        d->selector = d->selector ? 0 : 1;
        gui_w_cycle* other = d->selector ? d->second : d->first;
        // Drawn at once, since update redraws only when the getter differs from the record's
        // cached state, which a flip alone does not cause.
        if (other) gui_cycle_draw(other);
      } else if (gui_mouse_in(0, 0, 8 * len - 1, 7) && c->set) {
        c->set((c->current + 1) % c->n);
      }
      break;
    }
    default: break;
  }
}

/*
 * Draws a group of buttons cut from one picture and lets a click choose among them. Input records
 * the hovered button and passes a click on; update works out each look and blits while that
 * button's own countdown runs. Draw only invalidates the looks, so the painting happens in the
 * next update.
 */
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

namespace {
int32_t count(const gui_w_picbuttons* d) { return d->n < gui_zones_max ? d->n : gui_zones_max; }
// A px of -1 places the button at its source position in the picture, and py is then ignored too.
int32_t place_x(const gui_picbutton& b) { return b.px == -1 ? b.sx : b.px; }
int32_t place_y(const gui_picbutton& b) { return b.px == -1 ? b.sy : b.py; }
}  // namespace

// Buttons cut from one picture in four looks: normal, on, hovered, on and hovered.
void gui_picbuttons_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_picbuttons*>(p);
  const int32_t n = count(d);
  switch (msg) {
    case GUI_MSG_DRAW:
      for (int32_t i = 0; i < n; ++i) d->buttons[i].shown_look = -1;
      d->hovered = -1;
      break;
    case GUI_MSG_UPDATE:
      for (int32_t i = 0; i < n; ++i) {
        gui_picbutton& b = d->buttons[i];
        // The state pointer wins over the getter; with neither, no button is on.
        const int32_t on = d->state ? (*d->state == i ? 1 : 0) : (d->get ? (d->get(i) ? 1 : 0) : 0);
        // An on button under the mouse gets 1 + 2 = 3 and is cut 3 * look_h below sy.
        const int32_t look = i == d->hovered ? on + 2 : on;
        if (look != b.shown_look) {
          b.shown_look = look;
          b.countdown = redraw_count;
        }
        if (b.countdown <= 0) continue;
        if (d->picture)
          gui_blit(8 * gui_origin.col + d->x_off + place_x(b), 8 * gui_origin.row + d->y_off + place_y(b), b.w, b.h,
                   d->picture, b.sx, b.sy + look * d->look_h);
        --b.countdown;
      }
      break;
    case GUI_MSG_INPUT:
      d->hovered = -1;
      for (int32_t i = 0; i < n; ++i) {
        const gui_picbutton& b = d->buttons[i];
        const int32_t x = place_x(b) + d->x_off, y = place_y(b) + d->y_off;
        if (!gui_mouse_in(x, y, x + b.w - 1, y + b.h - 1)) continue;
        d->hovered = i;
        if (gui_input.left_pressed) {
          if (d->state) *d->state = i;
          else if (d->set) d->set(i);
        }
        break;
      }
      break;
    default: break;
  }
}

/*
 * Paints a strip of tabs and switches between them by mouse. A zone gives both a tab's place on
 * screen and its place in the picture, so one rectangle serves painting and hit testing. A draw or
 * a new selection only loads the countdown; the updates that follow repaint the whole strip until
 * it runs out.
 */
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

// A strip of tabs cut from one picture in two looks; a press on another tab selects it.
void gui_tabs_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_tabs*>(p);
  const int32_t n = d->n < gui_zones_max ? d->n : gui_zones_max;
  switch (msg) {
    case GUI_MSG_DRAW: d->countdown = redraw_count; break;
    case GUI_MSG_UPDATE: {
      if (d->countdown <= 0 || !d->picture) break;
      const int32_t x0 = 8 * gui_origin.col + d->x_off, y0 = 8 * gui_origin.row + d->y_off;
      for (int32_t i = 0; i < n; ++i) {
        const gui_tab_zone& z = d->zones[i];
        // Zone corners are inclusive: x0 = 0 and x1 = 31 make 32 pixels.
        gui_blit(x0 + z.x0, y0 + z.y0, z.x1 - z.x0 + 1, z.y1 - z.y0 + 1, d->picture, z.x0,
                 i == d->selected ? z.y0 : z.y0 + d->look_offset);
      }
      --d->countdown;
      break;
    }
    case GUI_MSG_INPUT:
      if (!gui_input.left_pressed) break;
      for (int32_t i = 0; i < n; ++i) {
        const gui_tab_zone& z = d->zones[i];
        if (i == d->selected || !gui_mouse_in(d->x_off + z.x0, d->y_off + z.y0, d->x_off + z.x1, d->y_off + z.y1)) continue;
        d->selected = i;
        if (d->click) d->click(i);
        d->countdown = redraw_count;
      }
      break;
    default: break;
  }
}

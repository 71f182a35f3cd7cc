/*
 * Hands drawing and input to the owner's callbacks, giving the pixel and input ones pixel
 * coordinates and the cell one cell coordinates.
 */
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "gui/gui_text.h"

// Owner-drawn: pixel and cell draw procedures with countdowns (-1 = every pass), input.
void gui_w_custom_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_custom*>(p);
  switch (msg) {
    case GUI_MSG_DRAW:
      // Cleared before the callback runs, so a count that cell_draw sets in the record survives
      // and asks for repeats.
      d->cell_countdown = 0;
      if (d->cell_draw) d->cell_draw(gui_origin.col, gui_origin.row, d);
      d->pixel_countdown = redraw_count;
      break;
    case GUI_MSG_UPDATE:
      // Testing for nonzero lets -1 run on to -2, -3 and keep drawing.
      if (d->pixel_countdown != 0) {
        if (d->pixel_draw) d->pixel_draw(8 * gui_origin.col, 8 * gui_origin.row, d);
        --d->pixel_countdown;
      }
      if (d->cell_countdown != 0) {
        if (d->cell_draw) d->cell_draw(gui_origin.col, gui_origin.row, d);
        --d->cell_countdown;
      }
      break;
    case GUI_MSG_INPUT:
      if (d->input) d->input(8 * gui_origin.col, 8 * gui_origin.row, d);
      break;
    default: break;
  }
}

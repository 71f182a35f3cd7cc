/*
 * Repaints a grid in one of two ways: all cells after a draw message, or just the hovered cell and
 * the one it replaced. Input finds the cell under the pointer, reports clicks and starts a
 * countdown; update paints once per pass until it runs out. hovered and previous carry the work
 * between them.
 */
#include "gui/gui_text.h"
#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"

namespace {
// Marks a pending full repaint; it must differ from -1, which means no cell.
constexpr int32_t all_cells = -11;

// Cells run row by row: with 4 columns, cell 6 is column 2, row 1.
void cell_pos(const gui_w_icongrid* d, int32_t i, int32_t* x, int32_t* y) {
  *x = d->x_off + (i % d->cols) * d->cell_w;
  *y = d->y_off + (i / d->cols) * d->cell_h;
}

void draw_cell(const gui_w_icongrid* d, int32_t i, int32_t exists, int32_t hovered) {
  int32_t x, y;
  cell_pos(d, i, &x, &y);
  d->draw(i, exists, 8 * gui_origin.col + x, 8 * gui_origin.row + y, hovered);
}
}  // namespace

// A grid of cells that the owner draws and hit-tests; the cell under the pointer is drawn
// hovered, the one it left is drawn plain again.
void gui_icongrid_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_icongrid*>(p);
  if (d->cols <= 0 || d->rows <= 0 || !d->draw || !d->exists || !d->hit) return;
  const int32_t cells = d->cols * d->rows;
  switch (msg) {
    case GUI_MSG_DRAW:
      d->hovered = d->previous = all_cells;
      d->countdown = redraw_count;
      break;
    case GUI_MSG_UPDATE:
      if (d->countdown <= 0) break;
      if (d->previous == all_cells) {
        for (int32_t i = 0; i < cells; ++i) {
          int32_t x, y;
          cell_pos(d, i, &x, &y);
          x += 8 * gui_origin.col;
          y += 8 * gui_origin.row;
          d->draw(i, d->exists(i), x, y, d->hit(i, x, y));
        }
        // The marker stays until the last pass, so every pass of the countdown paints the whole
        // grid.
        if (d->countdown == 1) d->hovered = d->previous = -1;
      } else {
        if (d->hovered >= 0 && d->hovered < cells) draw_cell(d, d->hovered, 1, 1);
        if (d->previous >= 0 && d->previous < cells) draw_cell(d, d->previous, 1, 0);
        if (d->countdown == 1) d->previous = -1;
      }
      --d->countdown;
      break;
    case GUI_MSG_INPUT: {
      // The first existing cell that reports a hit wins, and its hit code goes to click with 0 for
      // left or 1 for right.
      int32_t hit_cell = -1;
      for (int32_t i = 0; i < cells; ++i) {
        if (!d->exists(i)) continue;
        int32_t x, y;
        cell_pos(d, i, &x, &y);
        const int32_t h = d->hit(i, x, y);
        if (!h) continue;
        hit_cell = i;
        if (d->click && gui_input.left_pressed) d->click(i, h, 0);
        if (d->click && gui_input.right_pressed) d->click(i, h, 1);
        break;
      }
      // Clicks are already delivered, but hover changes wait for the countdown; otherwise previous
      // could be overwritten before its cell had been drawn plain on every pass.
      if (d->countdown > 0) break;
      if (hit_cell < 0) {
        if (d->hovered >= 0) {
          d->previous = d->hovered;
          d->hovered = -1;
          d->countdown = redraw_count;
          gui_capture.held = 0;
        }
      } else {
        if (d->hovered >= 0 && d->hovered != hit_cell) d->previous = d->hovered;
        d->hovered = hit_cell;
        // Restarted even when the pointer stays on the same cell, so that cell keeps being
        // redrawn.
        d->countdown = redraw_count;
      }
      break;
    }
    default: break;
  }
}

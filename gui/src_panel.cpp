/*
 * Builds and tears down the source and tool panel windows, and answers which mixer row a column
 * shows. A build releases the window's old content first, then adds the background and the layout
 * rows, sends create and makes the widget states private. The served column and the row hook are
 * globals that the row queries read on each call.
 */
#include "gui/src_panel.h"

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/scale.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_text_repaint.h"
#include "gui/gui_widgets.h"

int32_t gui_srcpanel_column = 0;
gui_srcpanel_row_fn gui_srcpanel_row_hook = nullptr;

void src_panel_fill(int32_t x, int32_t y, gui_w_custom*) {
  static const uint8_t black[3] = {0, 0, 0};
  gui_fill_rect(x + 1, y - 4, 374, 187, black);
  // The cells of this pass were painted before the widgets: the panel's text goes over again.
  gui_cells_repaint_under(x + 1, y - 4, 374, 187);
}

void src_panel_clear(int32_t col, int32_t row, gui_w_custom*) {
  gui_cells_clear(col + 1, row, 45, 22);
}

void src_panel_release(gui_window* w) {
  if (!w) return;
  // Each private copy owns what its widgets allocated on create (slider pictures).
  if (w->is_private) {
    // Destroy works through the shared descriptor, so each private copy is put back there first;
    // otherwise the handler would see another window's state. The nodes must outlive this loop, so
    // they are freed after it.
    for (gui_widget* g = w->widgets; g; g = g->next) {
      if (!g->private_copy || !g->descriptor || g->private_size <= 0) continue;
      std::memcpy(g->descriptor, g->private_copy, size_t(g->private_size));
      gui_widget_rec rec{g->type, 0, 0, g->visible, g->descriptor};
      gui_widget_dispatch(GUI_MSG_DESTROY, &rec);
    }
  } else {
    gui_window_destroy_widgets(w);
  }
  gui_window_release(w);
  w->open = 0;
  w->is_private = 0;
}

void src_panel_build(gui_window* w, const char* title, const gui_layout_row* rows) {
  static gui_w_custom back_template{0, src_panel_fill, src_panel_clear, nullptr, 0};
  // Release reads the window's widget list and private flag, so w must be zeroed or built before,
  // not uninitialised.
  src_panel_release(w);
  gui_window_create(w, title, 0, 0, 0, 0);
  w->open = 0;
  w->is_private = 0;
  w->before = w->after = nullptr;
  gui_window_add(w, 0, 0, &back_template, GUI_W_CUSTOM);
  gui_window_add_layout(w, rows);
  gui_window_create_widgets(w);
  // Made private only after create, so that the copies hold what the widgets allocated there.
  gui_window_private(w);
}

int32_t src_panel_row() { return gui_srcpanel_row_of(gui_srcpanel_column); }

void src_panel_preview_thumb(image* preview, const uint32_t* frame) {
  if (!preview || !frame || !preview->pixels || preview->width != 80 || preview->height != 60) return;
  gfx_thumb80x60(reinterpret_cast<uint32_t*>(preview->pixels), frame);
  // Sets the fourth byte of each pixel, which makes the preview opaque whatever the frame held
  // there.
  for (int32_t i = 0; i < 80 * 60; ++i) preview->pixels[4 * i + 3] = 0xFF;
}

int32_t gui_srcpanel_row_of(int32_t column) {
  // The mask keeps the hook's argument to 0 or 1: column 2 asks for 0, column 3 for 1.
  return gui_srcpanel_row_hook ? gui_srcpanel_row_hook(column & 1) : 0;
}

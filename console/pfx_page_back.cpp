/*
 * Draws the frame and background the editor's pages share, and makes, resets and forgets pages.
 * Colours and pattern come from the look of the stage shown, read anew on each draw. Forgetting a
 * page leaves its descriptors alone; their owner frees them afterwards.
 */
#include "console/pfx_page_back.h"

#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_text_repaint.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "console/pfx_windows.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_order.h"
#include "sources/host/source_host.h"

void gui_pfx_page_back(int32_t x, int32_t y) {
  static constexpr uint8_t black[3] = {0, 0, 0};
  const gui_pfx_stage_look& look = gui_pfx_shown_look();
  gui_fill_rect(x + 1, y + 1, 374, 422, black);
  gui_fill_pattern(x + 1, y + 1, 374, 4, look.pattern);
  // This band ends at x + 319 and the right one at y + 410, leaving the corner free for the box
  // lined at x + 320 and y + 411.
  gui_fill_pattern(x + 1, y + 419, 319, 4, look.pattern);
  gui_fill_pattern(x + 1, y + 1, 4, 422, look.pattern);
  gui_fill_pattern(x + 371, y + 1, 4, 410, look.pattern);
  gui_line(x + 320, y + 411, x + 375, y + 411, look.rgb);
  gui_line(x + 320, y + 411, x + 320, y + 423, look.rgb);
  gui_line(x + 321, y + 423, x + 375, y + 423, black);
  gui_line(x + 375, y + 412, x + 375, y + 423, black);
  gui_cells_repaint_text(x / 8, y / 8, 47, 53);
}

bool gui_pfx_page_back_due(const gui_w_custom* d) { return d && d->pixel_countdown >= redraw_count; }

// Columns 0 and 46 and row 0 of the 47 x 53 page are left alone.
void gui_pfx_page_cells(int32_t col, int32_t row) { gui_cells_clear(col + 1, row + 1, 45, 52); }

void gui_pfx_page_reset() {
  source_ctx c{};
  src_row_pfx_send(gui_pfx_stage, SRC_MSG_RESET, &c);
  gui_pfx_layout_if_unset(&pe_live_block);
  gui_pfx_pipeline_dirty = 1;
}

void gui_pfx_page_make(gui_window* page, const char* title, const gui_layout_row* layout) {
  gui_window_create(page, title, 0, 0, 0, 0);
  gui_window_add_layout(page, layout);
  gui_window_create_widgets(page);
}

void gui_pfx_page_forget(gui_window* page) {
  gui_window_destroy_widgets(page);
  // Runs after the widgets are destroyed, while the window still lists them.
  gui_window_release(page);
  *page = gui_window{};
}

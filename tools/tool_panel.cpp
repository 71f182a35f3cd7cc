#include "tools/tool_panel.h"

#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "sources/host/source_host.h"

void tool_panel_fill(int32_t x, int32_t y, gui_w_custom*) {
  static const uint8_t black[3] = {0, 0, 0};
  gui_fill_rect(x + 1, y - 4, 374, 187, black);
}

void tool_panel_clear(int32_t col, int32_t row, gui_w_custom*) { gui_cells_clear(col + 1, row, 45, 22); }

gui_w_custom tool_panel_background{0, tool_panel_fill, tool_panel_clear, nullptr, 0};

void tool_panels_build(gui_window* windows, const char* title, const gui_layout_row* layout,
                       source_ctx* ctx) {
  for (int i = 0; i < 2; ++i) {
    gui_window* w = &windows[i];
    if (w->title) {
      gui_window_destroy_widgets(w);
      gui_window_release(w);
      *w = gui_window{};
    }
    gui_window_create(w, title, 0, 0, 0, 0);
    gui_window_add_layout(w, layout);
    gui_window_create_widgets(w);
    gui_window_private(w);
  }
  if (ctx) {
    ctx->panel1 = &windows[0];
    ctx->panel2 = &windows[1];
  }
}

/*
 * Builds a tool's two panel windows from one layout, replacing earlier ones, and hands them to the
 * context if there is one.
 */
#include "tools/tool_panel.h"

#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "sources/host/source_host.h"

gui_w_custom tool_panel_background{0, src_panel_fill, src_panel_clear, nullptr, 0};

void tool_panels_build(gui_window* windows, const char* title, const gui_layout_row* layout,
                       source_ctx* ctx) {
  for (int i = 0; i < 2; ++i) {
    gui_window* w = &windows[i];
    // A set title marks an earlier build, so the caller's windows must start out zeroed.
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

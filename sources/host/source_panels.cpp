// The protocol's side of source panels: the answer to message 11 and the panels' preview render.
#include <vector>

#include "core/mem.h"
#include "gui/src_panel.h"
#include "sources/host/source_host.h"

void src_panel_answer(source_ctx* ctx, gui_window* p1, gui_window* p2, const char* title,
                      const gui_layout_row* rows) {
  if (!ctx) return;
  src_panel_build(p1, title, rows);
  if (p2) src_panel_build(p2, title, rows);
  ctx->panel1 = p1;
  ctx->panel2 = p2;
}

const uint32_t* src_panel_preview_render(int32_t row) {
  static std::vector<uint32_t> scratch;
  if (row < 0 || row > 3 || screen_width <= 0 || screen_height <= 0) return nullptr;
  scratch.resize(size_t(screen_width) * size_t(screen_height));
  uint32_t* frame = scratch.data();
  src_row_render_plain(row, &frame);
  return scratch.data();
}

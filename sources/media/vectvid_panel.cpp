#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "sources/media/media_panels.h"

namespace {
gui_window vectvid_panel{};
const gui_layout_row rows[] = {{-1, 0, 0, nullptr}};
}  // namespace

// "VETVID": the background alone, one panel (column 1 shows EFFECT NO GUI).
void vectvid_build_panel(source_ctx* ctx) {
  src_panel_build(&vectvid_panel, "VETVID", rows);
  ctx->panel1 = &vectvid_panel;
  ctx->panel2 = nullptr;
}

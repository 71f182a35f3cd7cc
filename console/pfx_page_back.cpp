#include "console/pfx_page_back.h"

#include "gui/gui_prims.h"
#include "gui/gui_widgets.h"
#include "gui/gui_text.h"
#include "gui/gui_window.h"
#include "console/pfx_pipeline.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"

namespace {
constexpr uint8_t stage_rgb[4][3] = {{192, 0, 0}, {0, 128, 0}, {0, 0, 192}, {192, 192, 192}};
constexpr int32_t stage_pattern[4] = {3, 4, 5, 9};
int32_t clamp_stage(int32_t s) { return s >= 0 && s < 4 ? s : 0; }
}  // namespace

const uint8_t* gui_pfx_stage_rgb(int32_t stage) { return stage_rgb[clamp_stage(stage)]; }
int32_t gui_pfx_stage_pattern(int32_t stage) { return stage_pattern[clamp_stage(stage)]; }

void gui_pfx_page_back(int32_t x, int32_t y) {
  static constexpr uint8_t black[3] = {0, 0, 0};
  gui_fill_rect(x + 1, y + 1, 374, 422, black);
  const int32_t n = gui_pfx_stage_pattern(gui_pfx_stage);
  gui_fill_pattern(x + 1, y + 1, 374, 4, n);
  gui_fill_pattern(x + 1, y + 419, 319, 4, n);
  gui_fill_pattern(x + 1, y + 1, 4, 422, n);
  gui_fill_pattern(x + 371, y + 1, 4, 410, n);
  const uint8_t* c = gui_pfx_stage_rgb(gui_pfx_stage);
  gui_line(x + 320, y + 411, x + 375, y + 411, c);
  gui_line(x + 320, y + 411, x + 320, y + 423, c);
  gui_line(x + 321, y + 423, x + 375, y + 423, black);
  gui_line(x + 375, y + 412, x + 375, y + 423, black);
}

void gui_pfx_page_cells(int32_t col, int32_t row) { gui_cells_clear(col + 1, row + 1, 45, 52); }

void gui_pfx_page_reset() {
  source_ctx c{};
  src_row_pfx_send(gui_pfx_stage, SRC_MSG_RESET, &c);
  gui_pfx_layout_if_unset(&pe_live_block);
  gui_pfx_pipeline_dirty = 1;
}

bool gui_pfx_page_back_due(const gui_w_custom* d) { return d && d->pixel_countdown >= redraw_count; }

void gui_pfx_page_make(gui_window* page, const char* title, const gui_layout_row* layout) {
  gui_window_create(page, title, 0, 0, 0, 0);
  gui_window_add_layout(page, layout);
  gui_window_create_widgets(page);
}

void gui_pfx_page_forget(gui_window* page) {
  gui_window_destroy_widgets(page);
  gui_window_release(page);
  *page = gui_window{};
}

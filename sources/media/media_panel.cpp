#include "sources/media/media_panel.h"

#include "core/globals.h"
#include "core/mem.h"
#include "gui/gui_text.h"
#include "gui/gui_prims.h"
#include "gui/src_panel.h"
#include "sources/host/source_host.h"

int32_t media_panel_place() { return gui_srcpanel_column & 1; }
int32_t media_panel_row() { return src_panel_row(); }

void media_previews_alloc(media_previews* p) {
  for (int32_t r = 0; r < 4; ++r) {
    if (!p->pic[r].pixels) img_alloc32(&p->pic[r], 80, 60);
    p->fresh[r] = 0;
  }
}

void media_preview_store(media_previews* p, int32_t row, const uint32_t* frame) {
  if (!gui_present || row < 0 || row > 3 || !frame || row != media_panel_row()) return;
  image& pic = p->pic[row];
  if (!pic.pixels || pic.width != 80 || pic.height != 60) return;
  gfx_thumb80x60(reinterpret_cast<uint32_t*>(pic.pixels), frame);
  p->fresh[row] = 1;
}

void media_preview_refresh(media_previews* p, int32_t row) {
  if (row < 0 || row > 3) return;
  if (!p->fresh[row] && p->pic[row].pixels && frame_pool.frame_work[0] && frame_target) {
    mem_swap_ptr(frame_target, frame_pool.frame_work[0]);
    src_row_render_plain(row, &frame_target);
    gfx_thumb80x60(reinterpret_cast<uint32_t*>(p->pic[row].pixels), frame_target);
    mem_swap_ptr(frame_target, frame_pool.frame_work[0]);
    src_row_load_params(row);
  }
  p->fresh[row] = 0;
}

const uint8_t* media_row_letter_rgb(int32_t row) {
  static const uint8_t rgb[4][3] = {{255, 170, 128}, {190, 240, 128}, {128, 190, 255}, {255, 255, 255}};
  return rgb[row >= 0 && row < 4 ? row : 3];
}

void media_key_letter(int32_t x, int32_t y, char c, const uint8_t* rgb) {
  gui_blit_tinted(x, y, -1, -1, &gui_glyph_masks[static_cast<uint8_t>(c)], 0, 0, 0, 255, rgb);
}

void media_cell_hover(int32_t x, int32_t y) {
  static const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  gui_rect(x, y, media_cell_w, media_cell_h, white);
  gui_rect(x + 1, y + 1, media_cell_w - 2, media_cell_h - 2, black);
}

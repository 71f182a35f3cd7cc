#include "sources/media/media_panel.h"

#include <vector>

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

namespace {
thread_local bool previewing = false;
// The previews' own frame (engine thread): a work frame of the pool would do, but sources keep
// content in those between frames.
std::vector<uint32_t> preview_frame;

// Renders the row into the cleared preview frame; the frame the render left in the variable.
const uint32_t* preview_render(int32_t row) {
  if (screen_width <= 0 || screen_height <= 0) return nullptr;
  // Cleared, so a render that draws nothing shows black, never another row's picture.
  preview_frame.assign(size_t(screen_width) * size_t(screen_height + 1), 0u);
  uint32_t* frame = preview_frame.data();
  previewing = true;
  src_row_render_plain(row, &frame);
  previewing = false;
  return frame;
}
}  // namespace

int media_preview_rendering() { return previewing ? 1 : 0; }

void media_preview_store(media_previews* p, int32_t row, const uint32_t* frame) {
  if (!gui_present || row < 0 || row > 3 || !frame) return;
  uint8_t places = 0;
  for (int32_t c = 0; c < 2; ++c)
    if (gui_srcpanel_row_of(c) == row) places = static_cast<uint8_t>(places | 1u << c);
  if (!places) return;
  image& pic = p->pic[row];
  if (!pic.pixels || pic.width != 80 || pic.height != 60) return;
  gfx_thumb80x60(reinterpret_cast<uint32_t*>(pic.pixels), frame);
  p->fresh[row] = static_cast<uint8_t>(p->fresh[row] | places);
}

void media_preview_refresh(media_previews* p, int32_t row) {
  if (row < 0 || row > 3) return;
  const uint8_t mine = static_cast<uint8_t>(1u << media_panel_place());
  if (!(p->fresh[row] & mine) && p->pic[row].pixels) {
    // The source's render stores the preview too, and marks it for a second place on the row.
    if (const uint32_t* f = preview_render(row))
      gfx_thumb80x60(reinterpret_cast<uint32_t*>(p->pic[row].pixels), f);
    src_row_load_params(row);
  }
  p->fresh[row] = static_cast<uint8_t>(p->fresh[row] & ~mine);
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

#include "console/pfx_page_art.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "gfx/picture.h"
#include "gui/art_pixels.h"
#include "gui/gui_font.h"

namespace {
int32_t text_w(const char* t) {
  int32_t w = 0;
  gui_text_size(&w, nullptr, GUI_FONT_6X6_PROP, "%s", t);
  return w;
}

// A funnel narrowing downwards to the middle of the bottom row, its name above.
void pipe_in(image* p) {
  gui_art_text(p, (p->width - text_w("IN")) / 2, 0, 230, "IN");
  const int32_t mid = p->width / 2;
  for (int32_t y = 8; y < p->height; ++y) {
    const int32_t half = (p->height - 1 - y) * mid / (p->height - 8);
    gui_art_put(p, mid - half, y, 170);
    gui_art_put(p, mid + half, y, 170);
  }
  gui_art_fill(p, mid, 8, 1, p->height - 8, 110);
}
// A funnel widening downwards from the middle of the top row, its name below.
void pipe_out(image* p) {
  const int32_t mid = p->width / 2, rows = p->height - 8;
  for (int32_t y = 0; y < rows; ++y) {
    const int32_t half = y * mid / rows;
    gui_art_put(p, mid - half, y, 170);
    gui_art_put(p, mid + half, y, 170);
  }
  gui_art_fill(p, mid, 0, 1, rows, 110);
  gui_art_text(p, (p->width - text_w("OUT")) / 2, rows + 1, 230, "OUT");
}
// "ORDER" with an arrow pointing down beside it.
void pipe_order(image* p) {
  gui_art_text(p, 0, 2, 200, "ORDER");
  const int32_t ax = p->width - 4;
  gui_art_fill(p, ax, 0, 1, p->height - 2, 200);
  for (int32_t k = 1; k <= 3; ++k) {
    gui_art_put(p, ax - k, p->height - 2 - k, 200);
    gui_art_put(p, ax + k, p->height - 2 - k, 200);
  }
}
// The automatic-change mark over an icon: a yellow frame and a corner flag; 808080 is left out.
void combo_sel(image* p) {
  gui_art_fill(p, 0, 0, p->width, p->height, 0x808080);
  for (int32_t k = 0; k < 2; ++k) gui_art_frame(p, k, k, p->width - 2 * k, p->height - 2 * k, 0xFFE000);
  for (int32_t j = 0; j < 8; ++j) gui_art_fill(p, p->width - 10 + j, 2 + j, 8 - j, 1, 0xFFE000);
}
// Bracket columns: 0..2 a tagged "[", 3..5 a tagged "]", 6..8 the untagged look of both.
void combo_seln(image* p) {
  const uint32_t tag = 0xFF3030, plain = 0x505050;
  gui_art_fill(p, 0, 0, 1, 7, tag);
  gui_art_fill(p, 1, 0, 2, 1, tag);
  gui_art_fill(p, 1, 6, 2, 1, tag);
  gui_art_fill(p, 5, 0, 1, 7, tag);
  gui_art_fill(p, 3, 0, 2, 1, tag);
  gui_art_fill(p, 3, 6, 2, 1, tag);
  gui_art_fill(p, 7, 1, 1, 5, plain);
}
}  // namespace

const gui_pfx_art_entry gui_pfx_art_table[] = {
    {"wpe_pipe_in.tga", 41, 21, 1, pipe_in},
    {"wpe_pipe_out.tga", 41, 18, 1, pipe_out},
    {"wpe_pipe_order.tga", 36, 12, 1, pipe_order},
    {"wpe_combo_sel.tga", 64, 24, 2, combo_sel},
    {"wpe_combo_seln.tga", 9, 7, 2, combo_seln},
};
const int32_t gui_pfx_art_count = static_cast<int32_t>(sizeof gui_pfx_art_table / sizeof gui_pfx_art_table[0]);

int gui_pfx_art_make(const gui_pfx_art_entry& e, image* pic) {
  img_free(pic);
  *pic = image{};
  const int ok = e.kind == 1 ? img_alloc8(pic, e.w, e.h) : img_alloc32(pic, e.w, e.h);
  if (!ok) return 0;
  e.draw(pic);
  return 1;
}

int gui_pfx_art_load(const char* name, image* pic) {
  const gui_pfx_art_entry* e = nullptr;
  for (const gui_pfx_art_entry& r : gui_pfx_art_table)
    if (std::strcmp(r.name, name) == 0) e = &r;
  char path[160];
  std::snprintf(path, sizeof path, "sormandelix/gui/%s", name);
  img_free(pic);
  *pic = image{};
  const bool loaded = img_load(path, pic, -1, -1) == 0 && pic->pixels;
  if (loaded && (!e || (pic->kind == e->kind && pic->width == e->w && pic->height == e->h))) {
    // Keyed copies compare whole pixels: a 24-bit file's pixels are made opaque like ours.
    if (pic->kind == 2) img_set_alpha(pic, 255);
    return 1;
  }
  img_free(pic);
  *pic = image{};
  log_msg("> gui < %s missing or of another form: drawn in code", path);
  if (e) gui_pfx_art_make(*e, pic);
  return 0;
}

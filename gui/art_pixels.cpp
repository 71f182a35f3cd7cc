/*
 * Turns drawing calls into pixel writes on an 8-bit or 32-bit picture. Dots, outlines and discs
 * all end in gui_art_fill, which clips and skips a picture without pixels, while text goes to the
 * font printer. Both routes pass the colour through ink first.
 */
#include "gui/art_pixels.h"

#include "gui/gui_font.h"

namespace {
uint32_t ink(const image* p, uint32_t c) { return p->kind == 1 ? c & 0xFF : c | 0xFF000000u; }
}  // namespace

void gui_art_put(image* p, int32_t x, int32_t y, uint32_t c) {
  gui_art_fill(p, x, y, 1, 1, c);
}

void gui_art_fill(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
  if (!p || !p->pixels) return;
  // Clipped once, in 64 bits so that no corner wraps.
  const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  // The right edge comes from the unclipped x, so x = -2 with w = 5 fills columns 0 to 2. A zero
  // or negative w leaves the loop empty.
  const int64_t x1 = int64_t{x} + w < p->width ? int64_t{x} + w : p->width;
  const int64_t y1 = int64_t{y} + h < p->height ? int64_t{y} + h : p->height;
  const uint32_t v = ink(p, c);
  for (int64_t j = y0; j < y1; ++j)
    for (int64_t i = x0; i < x1; ++i) {
      if (p->kind == 1) p->pixels[j * p->width + i] = static_cast<uint8_t>(v);
      else reinterpret_cast<uint32_t*>(p->pixels)[j * p->width + i] = v;
    }
}

void gui_art_frame(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
  gui_art_fill(p, x, y, w, 1, c);
  gui_art_fill(p, x, y + h - 1, w, 1, c);
  gui_art_fill(p, x, y, 1, h, c);
  gui_art_fill(p, x + w - 1, y, 1, h, c);
}

void gui_art_disc(image* p, int32_t cx, int32_t cy, int32_t r, uint32_t c) {
  for (int32_t j = -r; j <= r; ++j)
    for (int32_t i = -r; i <= r; ++i)
      if (i * i + j * j <= r * r) gui_art_put(p, cx + i, cy + j, c);
}

void gui_art_text(image* p, int32_t x, int32_t y, uint32_t c, const char* t) {
  // ink reads p, hence the null test. gui_image_glyph stores the colour as given, so the alpha has
  // to be set here.
  if (p) gui_image_print_text(p, ink(p, c), x, y, GUI_FONT_6X6_PROP, t);
}

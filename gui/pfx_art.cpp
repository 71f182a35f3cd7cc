#include "gui/pfx_art.h"

#include <cstdint>

#include "gui/gui_font.h"

namespace {
void fill(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i)
      if (i >= 0 && j >= 0 && i < p->width && j < p->height)
        reinterpret_cast<uint32_t*>(p->pixels)[int64_t{j} * p->width + i] = c;
}

// One tab in both looks: a lit face with dark text, and a dim face with the stage's ink.
void tab(image* p, int32_t x0, int32_t x1, int32_t y, uint32_t lit, uint32_t dim, const char* t) {
  const int32_t w = x1 - x0 + 1;
  fill(p, x0, y, w, 8, lit);
  gui_image_print_text(p, 0x000000, x0 + 2, y + 1, 0, t);
  fill(p, x0, y + 8, w, 8, 0x202020);
  fill(p, x0, y + 8, w, 1, dim);
  gui_image_print_text(p, dim, x0 + 2, y + 9, 0, t);
}

constexpr uint32_t lit_of[4] = {0xFF9090, 0x90E090, 0x9090FF, 0xC8C8C8};
constexpr uint32_t dim_of[4] = {0xC00000, 0x00A000, 0x4040FF, 0x909090};
}  // namespace

void gui_pfx_art_page_tabs(image* p) {
  // SET 2's zone reaches into SET 3's (the strip tests later zones last): its face ends at 87.
  static const int32_t x0[5] = {0, 44, 88, 132, 196}, x1[5] = {39, 87, 127, 191, 239};
  static const char* const names[5] = {"SET 1", "SET 2", "SET 3", "PIPELINE", "COMBO"};
  for (int32_t s = 0; s < 4; ++s)
    for (int32_t i = 0; i < 5; ++i) tab(p, x0[i], x1[i], 16 * s, lit_of[s], dim_of[s], names[i]);
}

void gui_pfx_art_stage_tabs(image* p) {
  static const int32_t x0[4] = {0, 96, 192, 288}, x1[4] = {91, 187, 283, 317};
  static const char* const names[4] = {"POSTFX 1", "POSTFX 2", "POSTFX 3", "MPE"};
  for (int32_t i = 0; i < 4; ++i) tab(p, x0[i], x1[i], 0, lit_of[i], dim_of[i], names[i]);
}

#include "gui/pfx_art.h"

#include <cstdint>

#include "gui/art_pixels.h"

namespace {
// One tab in both looks: a lit face with dark text, and a dim face with the stage's ink.
void tab(image* p, int32_t x0, int32_t x1, int32_t y, uint32_t lit, uint32_t dim, const char* t) {
  const int32_t w = x1 - x0 + 1;
  gui_art_fill(p, x0, y, w, 8, lit);
  gui_art_text(p, x0 + 2, y + 1, 0x000000, t);
  gui_art_fill(p, x0, y + 8, w, 8, 0x202020);
  gui_art_fill(p, x0, y + 8, w, 1, dim);
  gui_art_text(p, x0 + 2, y + 9, dim, t);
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

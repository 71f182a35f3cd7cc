#include "gui/panel_art.h"

#include <cstdint>

#include "gui/gui_font.h"

namespace {
void put(image* p, int32_t x, int32_t y, uint32_t c) {
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  reinterpret_cast<uint32_t*>(p->pixels)[int64_t{y} * p->width + x] = c;
}
void fill(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) put(p, i, j, c);
}
void frame(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
  fill(p, x, y, w, 1, c);
  fill(p, x, y + h - 1, w, 1, c);
  fill(p, x, y, 1, h, c);
  fill(p, x + w - 1, y, 1, h, c);
}
}  // namespace

void gui_art_pst(image* p) {
  fill(p, 0, 0, p->width, p->height, 0x300048);
  gui_image_print_text(p, 0xC000FF, 3, 0, 0, "PRESETS");
}

void gui_art_pst_sel(image* p) {
  fill(p, 0, 0, 40, 40, 0x808080);
  frame(p, 0, 0, 40, 40, 0xFFE000);
  frame(p, 1, 1, 38, 38, 0xFFE000);
  fill(p, 31, 2, 7, 7, 0xFFE000);  // the auto-play mark in a corner
}

void gui_art_pst_noicon(image* p) {
  fill(p, 0, 0, 40, 40, 0x202020);
  frame(p, 0, 0, 40, 40, 0x606060);
  for (int32_t i = 4; i < 36; ++i) {
    put(p, i, i, 0x505050);
    put(p, 39 - i, i, 0x505050);
  }
}

void gui_art_tml(image* p) {
  fill(p, 0, 0, p->width, 8, 0x403010);
  gui_image_print_text(p, 0xF9D157, 3, 0, 0, "TIMELINE");
  frame(p, 0, 8, p->width, p->height - 8, 0xF9D157);
}

void gui_art_tml_cur(image* p) {
  // Cursor: a head pointing down; loop start and end: flags facing into the range.
  for (int32_t j = 0; j < 5; ++j) fill(p, j, j, 9 - 2 * j, 1, 0xFFA000);
  fill(p, 4, 5, 1, 5, 0xFFA000);
  for (int32_t j = 0; j < 6; ++j) fill(p, 9 + j / 2, 2 + j, 6 - j / 2, 1, 0xA0FFCD);
  for (int32_t j = 0; j < 6; ++j) fill(p, 15, 2 + j, 6 - j / 2, 1, 0xA0E0FF);
}

void gui_art_tml_buttons(image* p) {
  const uint32_t back[4] = {0x303030, 0x206020, 0x505050, 0x309030};
  const uint32_t ink[4] = {0xA0A0A0, 0x60FF60, 0xFFFFFF, 0xC0FFC0};
  for (int32_t look = 0; look < 4; ++look) {
    const int32_t y = 11 * look;
    for (int32_t b = 0; b < 4; ++b) {
      fill(p, 11 * b, y, 11, 11, back[look]);
      frame(p, 11 * b, y, 11, 11, 0x000000);
    }
    for (int32_t j = 0; j < 7; ++j) fill(p, 3, y + 2 + j, j < 4 ? j + 1 : 7 - j, 1, ink[look]);  // play
    fill(p, 11 + 3, y + 3, 5, 5, ink[look]);                                                   // stop
    fill(p, 22 + 3, y + 2, 2, 7, ink[look]);                                                   // loop start
    fill(p, 22 + 3, y + 2, 5, 1, ink[look]);
    fill(p, 22 + 3, y + 8, 5, 1, ink[look]);
    fill(p, 33 + 6, y + 2, 2, 7, ink[look]);  // loop end
    fill(p, 33 + 3, y + 2, 5, 1, ink[look]);
    fill(p, 33 + 3, y + 8, 5, 1, ink[look]);
  }
}

/*
 * Draws short horizontal strokes over a frame, each in the colour of a source pixel picked at
 * random, and reports each one to the callback when there is one.
 */
#include "posteffects/pe_paint.h"

#include "core/mem.h"
#include "core/rng.h"

void pe_gpf_paint(uint32_t* target, int32_t, const uint32_t* source, int32_t strokes,
                  int32_t steps, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t, int32_t, int32_t, int32_t, pe_stroke_fn stroke) {
  const int32_t w = screen_width, h = screen_height;
  if (!target || !source || w < 2 || h < 2) return;
  for (int32_t s = 0; s < strokes; ++s) {
    const int32_t x = eng_rand() % w, y = eng_rand() % h;
    const uint32_t c = source[static_cast<int64_t>(y) * w + x];
    const uint8_t rgb[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                            static_cast<uint8_t>(c)};
    // With steps at 40 a stroke reaches 6 pixels to the right, 7 in all; the clamp below keeps it
    // from running into the next row.
    int32_t x2 = x + (steps > 0 ? steps / 8 + 1 : 1);
    if (x2 >= w) x2 = w - 1;
    uint32_t* row = target + static_cast<int64_t>(y) * w;
    for (int32_t i = x; i <= x2; ++i) row[i] = c | 0xFF000000u;
    if (stroke) stroke(4, x, y, x2, y, 0, 0, rgb, 255);
  }
}

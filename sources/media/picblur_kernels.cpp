// Per-pixel passes of "picblur": the colour cut and the fire filter. Plain loops the compiler
// vectorises; the driver that chooses them is in picblur_draw.cpp.
#include <cstdint>

#include "sources/media/picblur.h"

// The cut maps each source pixel to an output pixel by one of three rules, with its strength taken
// from a clamped index. The fire filter works in place and relies on its row order.
const uint8_t picblur_cut_levels[8] = {127, 63, 31, 15, 7, 3, 1, 0};

void picblur_color_cut(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t type,
                       int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  if (index < 0) index = 0;
  if (index > 7) index = 7;
  const uint32_t v = picblur_cut_levels[index];
  if (type == 0) {
    // Repeats the level in all three colour bytes; the OR forces low bits on, so index 2 lifts
    // each channel to at least 31.
    const uint32_t set = v * 0x010101u;
    const uint32_t mask = 0xFF000000u | (red ? 0x00FF0000u : 0) | (green ? 0x0000FF00u : 0) |
                          (blue ? 0x000000FFu : 0);
    for (int64_t i = 0; i < pixels; ++i) dst[i] = (src[i] | set) & mask;
  } else if (type == 1) {
    // Clears the low bits instead, and the top byte with them.
    const uint32_t u = 255 - v;
    const uint32_t mask = ((red ? u : 0) << 16) | ((green ? u : 0) << 8) | (blue ? u : 0);
    for (int64_t i = 0; i < pixels; ++i) dst[i] = src[i] & mask;
  } else if (type == 2) {
    // The threshold on the channel sum runs from 1 to 673, out of 765.
    const uint32_t limit = 96u * static_cast<uint32_t>(index) + 1;
    for (int64_t i = 0; i < pixels; ++i) {
      const uint32_t f = src[i];
      const uint32_t sum = (f & 255) + ((f >> 8) & 255) + ((f >> 16) & 255);
      dst[i] = sum > limit ? 0xFFFFFFFFu : 0;
    }
  }
}

// Rows top to bottom, each from the still unfiltered rows below it: the picture rises.
void picblur_fire(uint32_t* buf, int32_t w, int32_t h) {
  if (h <= 3 || w <= 2) return;
  for (int32_t y = 0; y <= h - 4; ++y) {
    uint8_t* row = reinterpret_cast<uint8_t*>(buf + static_cast<int64_t>(y) * w);
    const uint8_t* r1 = reinterpret_cast<const uint8_t*>(buf + static_cast<int64_t>(y + 1) * w);
    const uint8_t* r2 = reinterpret_cast<const uint8_t*>(buf + static_cast<int64_t>(y + 2) * w);
    const uint8_t* r3 = reinterpret_cast<const uint8_t*>(buf + static_cast<int64_t>(y + 3) * w);
    // Quartering before adding keeps the sum at 252 or less, so no byte overflows. Edge columns
    // have no neighbour on one side and stay unchanged.
    for (int32_t x = 1; x <= w - 2; ++x)
      for (int c = 0; c < 3; ++c)
        row[x * 4 + c] = static_cast<uint8_t>((r1[x * 4 + c] >> 2) + (r2[(x - 1) * 4 + c] >> 2) +
                                              (r2[(x + 1) * 4 + c] >> 2) + (r3[x * 4 + c] >> 2));
  }
}

// Plain definitions of the colour kernels, channel by channel as the formulas read.
#include "core/mem.h"
#include "gfx/coltab.h"
#include "posteffects/kernels/pe_colour.h"

namespace {
// A count of 0 stays 0; a negative one, or one larger than the frame, becomes the whole frame, so
// the loops below never pass its last pixel.
int64_t pixel_count(int64_t count) {
  const int64_t all = static_cast<int64_t>(screen_width) * screen_height;
  return count < 0 || count > all ? all : count;
}
}  // namespace

void pe_hue_rotate_ref(uint32_t* pixels, int32_t level, int64_t count) {
  if (!pixels || !coltab || level < 0 || level > 383 || count == 0) return;
  // Level 200 gives sector 1, L 72 and a 55; the two row numbers always add to 127.
  const int32_t sector = level / 128, L = level - 128 * sector, a = 127 - L;
  const uint8_t* ta = coltab + a * 256;
  const uint8_t* tl = coltab + L * 256;
  const int64_t n = pixel_count(count);
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    const int b = p & 255, g = (p >> 8) & 255, r = (p >> 16) & 255;
    int nr, ng, nb;
    // Each sector moves the inputs on by one channel. Level 127 reads g through row 127 for red,
    // and level 128 does the same from sector 1, so the turn has no jump there.
    if (sector == 0) {
      nr = ta[r] + tl[g];
      ng = ta[g] + tl[b];
      nb = ta[b] + tl[r];
    } else if (sector == 1) {
      nr = ta[g] + tl[b];
      ng = ta[b] + tl[r];
      nb = ta[r] + tl[g];
    } else {
      nr = ta[b] + tl[r];
      ng = ta[r] + tl[g];
      nb = ta[g] + tl[b];
    }
    // The mask wraps a sum past 255 (300 becomes 44) and keeps it out of the next channel.
    pixels[i] = (p & 0xFF000000u) | static_cast<uint32_t>(nr & 255) << 16 |
                static_cast<uint32_t>(ng & 255) << 8 | static_cast<uint32_t>(nb & 255);
  }
}

void pe_curve_rgb_ref(uint32_t* pixels, const uint8_t* table, int64_t count) {
  if (!pixels || !table) return;
  const int64_t n = pixel_count(count);
  uint8_t* b = reinterpret_cast<uint8_t*>(pixels);
  for (int64_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) b[i * 4 + c] = table[b[i * 4 + c]];
}

void pe_posterize_ref(uint32_t* pixels, int32_t level, int64_t count) {
  if (!pixels || level < 1 || level > 255) return;
  const int64_t n = pixel_count(count);
  uint8_t* b = reinterpret_cast<uint8_t*>(pixels);
  // The integer division rounds down to a multiple of level: with level 64, 200 becomes 192.
  for (int64_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) b[i * 4 + c] = static_cast<uint8_t>(b[i * 4 + c] / level * level);
}

void pe_palette_plane_ref(uint32_t* dst, const uint8_t* plane, const uint32_t* palette,
                          int64_t count) {
  if (!dst || !plane || !palette) return;
  const int64_t n = pixel_count(count);
  // The whole palette entry is stored, fourth byte included.
  for (int64_t i = 0; i < n; ++i) dst[i] = palette[plane[i]];
}

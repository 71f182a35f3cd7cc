#include "sources/generative/tolvek_kernels.h"

namespace {
// The four bytes of a pixel in four 16-bit lanes.
inline uint64_t widen(uint32_t p) {
  return (uint64_t{p} & 0xFF) | (uint64_t{p} & 0xFF00) << 8 | (uint64_t{p} & 0xFF0000) << 16 |
         (uint64_t{p} & 0xFF000000) << 24;
}
inline uint32_t narrow(uint64_t v) {
  return static_cast<uint32_t>((v & 0xFF) | (v >> 8 & 0xFF00) | (v >> 16 & 0xFF0000) |
                               (v >> 24 & 0xFF000000));
}

void clear_border(uint32_t* layer, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  for (int32_t x = 0; x < w; ++x) {
    layer[x] = 0;
    layer[int64_t{h - 1} * w + x] = 0;
  }
  for (int32_t y = 0; y < h; ++y) {
    layer[int64_t{y} * w] = 0;
    layer[int64_t{y} * w + w - 1] = 0;
  }
}
}  // namespace

void tolvek_fire_pass_ref(uint32_t* layer, int32_t w, int32_t h) {
  if (!layer) return;
  for (int32_t y = 0; y + 2 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      const uint32_t* r1 = layer + int64_t{y + 1} * w;
      const uint32_t* r2 = layer + int64_t{y + 2} * w;
      uint32_t out = 0;
      for (int b = 0; b < 32; b += 8) {
        auto at = [b](uint32_t p) { return (p >> b) & 0xFFu; };
        const uint32_t s = at(r1[x - 1]) + at(r1[x + 1]) + 2 * at(r2[x - 1]) + 2 * at(r2[x]) +
                           2 * at(r2[x + 1]);
        out |= (s / 8) << b;
      }
      layer[int64_t{y} * w + x] = out;
    }
  clear_border(layer, w, h);
}

void tolvek_fire_pass(uint32_t* layer, int32_t w, int32_t h) {
  if (!layer) return;
  // Weights add to 8, so a lane holds at most 8 x 255 and no lane carries into the next.
  constexpr uint64_t lanes = 0x00FF00FF00FF00FFull;
  for (int32_t y = 0; y + 2 < h; ++y) {
    uint32_t* out = layer + int64_t{y} * w;
    const uint32_t* r1 = out + w;
    const uint32_t* r2 = r1 + w;
    for (int32_t x = 1; x + 1 < w; ++x) {
      const uint64_t s = widen(r1[x - 1]) + widen(r1[x + 1]) +
                         2 * (widen(r2[x - 1]) + widen(r2[x]) + widen(r2[x + 1]));
      out[x] = narrow((s >> 3) & lanes);
    }
  }
  clear_border(layer, w, h);
}

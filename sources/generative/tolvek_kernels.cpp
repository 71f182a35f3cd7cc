#include "sources/generative/tolvek_kernels.h"

namespace {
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
  // Byte lanes over the row's inner pixels, in 16 bits: weights add to 8, so no sum passes
  // 2040; the compiler turns the loop into vector adds.
  const int64_t inner = w > 2 ? int64_t{w - 2} * 4 : 0;
  for (int32_t y = 0; y + 2 < h; ++y) {
    uint8_t* out = reinterpret_cast<uint8_t*>(layer + int64_t{y} * w) + 4;
    const uint8_t* r1 = out + int64_t{w} * 4;
    const uint8_t* r2 = r1 + int64_t{w} * 4;
    for (int64_t j = 0; j < inner; ++j) {
      const uint16_t s = static_cast<uint16_t>(r1[j - 4] + r1[j + 4] +
                                               2 * (r2[j - 4] + r2[j] + r2[j + 4]));
      out[j] = static_cast<uint8_t>(s >> 3);
    }
  }
  clear_border(layer, w, h);
}

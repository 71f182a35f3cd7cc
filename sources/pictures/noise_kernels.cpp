#include "sources/pictures/noise_kernels.h"

#include <cstring>

void noise_blend_row_ref(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                         const uint8_t* old_row, const uint8_t* new_row) {
  for (int32_t x = 0; x < n; ++x) {
    uint8_t* w = reinterpret_cast<uint8_t*>(work + x);
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = kind == 1 ? picture[x] : picture[x * 4 + c];
      w[c] = static_cast<uint8_t>(old_row[w[c]] + new_row[v]);
    }
  }
}

// Whole pixels at a time: three pairs of table reads and one store per pixel.
void noise_blend_row(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                     const uint8_t* old_row, const uint8_t* new_row) {
  if (kind == 1) {
    for (int32_t x = 0; x < n; ++x) {
      const uint32_t w = work[x];
      const uint32_t v = new_row[picture[x]];
      const uint32_t b = (old_row[w & 255] + v) & 255;
      const uint32_t g = (old_row[(w >> 8) & 255] + v) & 255;
      const uint32_t r = (old_row[(w >> 16) & 255] + v) & 255;
      work[x] = (w & 0xFF000000u) | r << 16 | g << 8 | b;
    }
    return;
  }
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t w = work[x];
    uint32_t p;
    std::memcpy(&p, picture + size_t(x) * 4, 4);
    const uint32_t b = (old_row[w & 255] + new_row[p & 255]) & 255;
    const uint32_t g = (old_row[(w >> 8) & 255] + new_row[(p >> 8) & 255]) & 255;
    const uint32_t r = (old_row[(w >> 16) & 255] + new_row[(p >> 16) & 255]) & 255;
    work[x] = (w & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

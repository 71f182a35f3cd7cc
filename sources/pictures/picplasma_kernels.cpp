#include "sources/pictures/picplasma_kernels.h"

void picplasma_row(uint32_t* out, const uint32_t* picture, int64_t total, int64_t pos,
                   const int32_t* jump, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    if (pos >= total || pos < 0) pos = 0;
    const uint32_t px = picture[pos];
    out[x] = px;
    pos += int64_t{jump[px & 255]} + 1;
  }
}

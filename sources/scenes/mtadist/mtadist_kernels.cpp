#include "sources/scenes/mtadist/mtadist_kernels.h"

void mtadist_columns(uint32_t* frame, int32_t sw, int32_t sh, const uint32_t* picture,
                     int32_t pic_w, const int32_t* col, int64_t* start, const int64_t* step) {
  for (int32_t y = 0; y < sh; ++y) {
    uint32_t* out = frame + int64_t{y} * sw;
    for (int32_t x = 0; x < sw; ++x) {
      out[x] = picture[(start[x] >> 16) * pic_w + col[x]];
      start[x] += step[x];
    }
  }
}

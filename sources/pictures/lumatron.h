// lumatron's parameter block, for the tests that drive it through a row.
#pragma once
#include <cstdint>

struct lumatron_params {
  int32_t pic1, pic2;
  int32_t x1, y1, x2, y2;
  int32_t spare[2];
  int32_t dx1, dy1, lo1, hi1;
  int32_t dx2, dy2, lo2, hi2;
  uint8_t reserved[8228];
  uint8_t keep_bg, overlay, col_r, col_g, col_b;
  uint8_t spare2[3];
};
static_assert(sizeof(lumatron_params) == 8300);

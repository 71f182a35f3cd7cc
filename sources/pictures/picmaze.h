// picmaze's parameter block, for the tests that drive it through a row.
#pragma once
#include <cstddef>
#include <cstdint>

struct image;

constexpr int32_t picmaze_slide_count = 256;

struct picmaze_slide {
  int32_t start_x, start_y, cur_x, cur_y, dir, move_start_ms, move_steps, step_ms, strip_len;
};

struct picmaze_params {
  int32_t slides, type;
  int32_t v[16];
  int32_t jitter;
  uint8_t keep_bg, overlay, mid, skew;
  int32_t levels;
  picmaze_slide slide[picmaze_slide_count];
  uint8_t col_r, col_g, col_b;
  int32_t pic1, pic2;
  const image* line_image;
  int32_t line_index;
  int32_t line_off_x, line_off_y;
};
static_assert(offsetof(picmaze_params, v) == 8);

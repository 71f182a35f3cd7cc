// The stroke painter as the clip player's paint mode calls it. This is the least painter:
// short line strokes in colours picked at random source pixels.
#pragma once
#include <cstdint>

using pe_stroke_fn = void (*)(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t x3, int32_t y3, const uint8_t* rgb, uint8_t opacity);

void pe_gpf_paint(uint32_t* target, int32_t row, const uint32_t* source, int32_t strokes,
                  int32_t steps, int32_t kind, int32_t alpha, int32_t flag, int32_t first_dist,
                  int32_t last_dist, int32_t angle_start, int32_t angle_spread, int32_t arc,
                  int32_t similarity, int32_t unused, int32_t fade, pe_stroke_fn stroke);

// The twister's walk: per output pixel the angle map picks the texture row and the depth of the
// radius map its column; the depth also sets the next pixel's step along the centre circle.
#pragma once
#include <cstdint>

constexpr int32_t twister_map_side = 1536;
constexpr int32_t twister_ring = 2048;

struct twister_tables {
  int32_t cx[twister_ring], cy[twister_ring];  // the centre circle, around (0, 0)
  int32_t depth[twister_ring];                 // R: texture column by radius
  int32_t step[twister_ring];                  // T: the next pixel's place on the circle
  // Angle map A (high 16 bits) and radius map B (low 16 bits), 1536 x 1536, centre (768, 768).
  uint32_t* ab;
};

// Writes w x h pixels from the 1024 x 1024 texture, the circle around (w / 2, h / 2); phase
// 0..1023, shift 0..255.
void twister_walk(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                  int32_t phase, int32_t shift);

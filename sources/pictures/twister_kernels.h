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
  // One block: the angle map A (around (768, 768)), then the radius map B, 1536 x 1536 each.
  // Apart and of 16 bits, the part of B the walk's chain reads stays in the cache.
  uint16_t* angle;
  uint16_t* radius;
  // B mirrored around (768, 768) like A: around[(768 + dy) x 1536 + 768 + dx] = B at (|dx|,
  // |dy|), so one index finds both maps' values of a pixel (null: the walk reads B itself).
  uint16_t* around;
};

// Fills `around` from `radius`.
void twister_mirror_radius(twister_tables* t);

// Writes w x h pixels from the 1024 x 1024 texture, the circle around (w / 2, h / 2); phase
// 0..1023, shift 0..255.
void twister_walk(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                  int32_t phase, int32_t shift);
// The walk as written, look-up by look-up; the same bytes.
void twister_walk_ref(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                      int32_t phase, int32_t shift);
// The tables the source uses (built on message 0; null maps before), for tests and benchmarks.
const twister_tables& twister_current_tables();

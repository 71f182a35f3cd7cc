#include "sources/pictures/twister_kernels.h"

namespace {
inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
inline int32_t absolute(int32_t v) { return v < 0 ? -v : v; }
}  // namespace

void twister_walk(uint32_t* dst, int32_t w, int32_t h, const uint32_t* texture, const twister_tables& t,
                  int32_t phase, int32_t shift) {
  constexpr int32_t S = twister_map_side, half = S / 2;
  const int32_t ox = w / 2, oy = h / 2;
  int32_t c = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = dst + int64_t{y} * w;
    for (int32_t x = 0; x < w; ++x) {
      // Frames larger than the maps reach past them: the lookups hold at their edges.
      const int32_t k = clamp(c + phase, 0, twister_ring - 1);
      const int32_t dx = x - ox - t.cx[k], dy = y - oy - t.cy[k];
      const uint32_t radius = t.ab[int64_t{clamp(absolute(dy), 0, S - 1)} * S + clamp(absolute(dx), 0, S - 1)];
      const uint32_t angle = t.ab[int64_t{clamp(dy + half, 0, S - 1)} * S + clamp(dx + half, 0, S - 1)];
      const int32_t b = static_cast<int32_t>(radius & 0xFFFFu);
      const int32_t column = (shift + t.depth[b]) & 1023;
      const int32_t row = static_cast<int32_t>(angle >> 16);
      out[x] = texture[row * 1024 + column];
      c = t.step[b];
    }
  }
}

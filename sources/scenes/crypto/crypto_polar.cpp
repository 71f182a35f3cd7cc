// The crypto source's two polar tables: for every pixel the byte offset of a pixel in a picture
// whose rows are angles and whose columns are radii, twisted by a quarter of the radius one way
// (table A) and the other (table B).
#include <cmath>

#include "sources/scenes/crypto/crypto.h"

void crypto_polar_build(int32_t* a, int32_t* b, int32_t w, int32_t h) {
  if (w < 1 || h < 2) return;
  const int32_t hx = w >> 1, hy = h >> 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t dx = hx - x, dy = hy - y;
      const int32_t r = static_cast<int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy));
      int32_t t = 0;
      if (x != hx || y != hy) {
        const float angle = std::atan2(float(dx), float(dy));
        const double turned = double(angle) + 3.141592653;
        t = static_cast<int32_t>(double(static_cast<float>(turned) * float(h - 1)) / 6.283185306);
      }
      const int32_t q = r >> 2;
      const int64_t i = int64_t{y} * w + x;
      a[i] = 4 * (((t + q) % (h - 1)) * w + r);
      int32_t u = t - q;
      if (u < 0) u += h;
      b[i] = 4 * (u * w + r);
    }
}

// Drawings of the client logo that no message calls: a wobbling blue line along a mesh path and
// the logo assembled from tiles.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "gfx/blit.h"
#include "gfx/geometry.h"
#include "gfx/project.h"
#include "gfx/random.h"
#include "sources/generative/kiwologo/kiwologo.h"

namespace kiwologo_dr {
// float(v mod m + base) x 2 pi / m + base, the remainder signed.
double wobble_angle(int64_t v, int64_t m, int64_t base) {
  // The base goes in twice: inside the scaled sum and again as plain radians. For v = 5600, m =
  // 5500, base = 100 the remainder is 100, and 200 x 2 pi / 5500 + 100 gives about 100.23.
  return static_cast<double>(static_cast<float>(v % m + base)) * 6.283185306 / static_cast<double>(m) +
         static_cast<double>(base);
}
}  // namespace kiwologo_dr

int32_t kiwologo_draw_path(uint32_t* frame, int32_t n, const mesh* m, const int32_t* path,
                           int32_t length, int32_t opacity) {
  using kiwologo_dr::wobble_angle;
  float pts[128][3];
  float depth = 0.0f;
  const int32_t count = mdl_path_gather(m, path, length, 128, pts, &depth);
  if (count < 1) return 0;
  const int32_t half = (count + 1) / 2;
  const int64_t T = eng_time_ms;
  // Swell away from the start towards the middle, then a slow wobble turning each point.
  for (int32_t i = 0; i < count; ++i) {
    // The weight climbs from 0 at the first point to half in the middle and falls again. With
    // count = 10, half is 5 and i = 0, 5, 9 give w = 0, 5, 1.
    const int32_t w = half - std::abs(half - i);
    const float k = 1.0f + static_cast<float>(w) / 100.0f;
    // Point 0 has weight 0, so neither the swell nor the wobble moves it and it stays a fixed
    // centre for the points after it.
    for (int c = 0; c < 3; ++c) pts[i][c] = pts[0][c] + (pts[i][c] - pts[0][c]) * k;
    const double a = wobble_angle(T + n + i, 5500, int64_t{100} * n + 50 * i);
    const double b = wobble_angle(T + 2 * n + 2 * i, 6400, int64_t{100} * n + 500 * i);
    const double g = wobble_angle(T + 3 * n + 3 * i, 7300, int64_t{100} * n + 250 * i);
    float q[3];
    gfx_rotate3d(&q[0], &q[1], &q[2], pts[i][0], pts[i][1], pts[i][2],
                 static_cast<float>(2 * 3.141592653 * std::sin(a)),
                 static_cast<float>(2 * 3.141592653 * std::sin(b)),
                 static_cast<float>(2 * 3.141592653 * std::sin(g)));
    // The turned point is mixed in lightly: 128 points give at most 64 / 3000, about 2 percent.
    const float f = static_cast<float>(w) / 3000.0f;
    for (int c = 0; c < 3; ++c) pts[i][c] += (q[c] - pts[i][c]) * f;
  }
  static const uint8_t blue[3] = {0, 64, 192};
  return mdl_path_curve(frame, pts, count, depth, blue, (std::clamp(opacity, 0, 255) * 128) / 256);
}

void kiwologo_draw_tiles(uint32_t* frame, int32_t progress) {
  if (!frame) return;
  const image* logo = &kiwologo_state.img_logo;
  // The fixed seed repeats the same scatter on each call, so a tile keeps its path while progress
  // grows.
  gfx_srand(4919);
  const int32_t p = std::min(progress, 768);
  int32_t lag[510];
  // A draw of 100 gives -156 at p = 0, which hides the tile, and reaches the cap of 255 from p =
  // 411.
  for (int32_t& v : lag) v = std::min(gfx_rand() % 255 + p - 256, 255);
  for (int32_t j = 0; j < 17; ++j)
    for (int32_t i = 0; i < 30; ++i) {
      // Both numbers are drawn before the skip; otherwise the offsets of later tiles would change
      // as hidden tiles appear.
      const int32_t r1 = gfx_rand(), r2 = gfx_rand();
      const int32_t v = lag[30 * j + i];
      if (v < 0) continue;
      const int32_t dx = r1 % 128 - 64;
      const int32_t dy = static_cast<int32_t>(std::sin((r2 % 400 - 200) / 100.0) * 200.0);
      // The offset shrinks to nothing at v = 255, when the tile sits in its own cell. For dx = 60
      // and v = 155 it is 60 x 100 / 255 = 23 pixels.
      const int32_t x = 64 * i + dx * (255 - v) / 255;
      const int32_t y = 64 * j + dy * (255 - v) / 255;
      gfx_blit(frame, x, y, 64, 64, logo, 64 * i, 64 * j, 1, 0, static_cast<uint8_t>(v));
    }
}

// "fft_lines": eight arms from a centre point, bent step by step by pairs of spectrum values,
// each growing three branches, each branch three twigs.
#include <cmath>

#include "gfx/lines.h"
#include "mixer/overlays/overlay_gen.h"

namespace {
constexpr uint8_t white[3] = {255, 255, 255};
}

void overlay_gen_fft_branch(uint32_t* frame, int32_t x0, int32_t y0, float angle, int32_t size,
                            int32_t level, int32_t depth) {
  if (level <= 0) return;  // the scale divides by the level
  const double S = std::sin(static_cast<double>(angle)), C = std::cos(static_cast<double>(angle));
  // Dividing size x 2047 by the level makes the figure spread as the level falls: size 40 scales
  // by 40 at level 2047 and by about 80 at 1024.
  const float K = static_cast<float>(size * overlay_level_max);
  const float L = static_cast<float>(level);
  const int32_t a = overlay_level_byte(level);
  float sign = 1.0f;
  int32_t x = x0, y = y0;
  for (int32_t i = 0; i <= 510; i += 2) {
    const int32_t v = overlay_trunc_sat(overlay_spectrum_at(i) * K / L);
    const int32_t w = overlay_trunc_sat(overlay_spectrum_at(i + 1) * K / L);
    // The pair (w, v) is a step in the arm's own axes, turned by the angle; at angle 0 it adds w
    // to x and v to y.
    const int32_t nx = overlay_trunc_sat(x + S * v + C * w);
    const int32_t ny = overlay_trunc_sat(y + C * v - S * w);
    // The first pair only moves the starting point; lines begin with the second.
    if (i > 0) {
      if (a > 0) gfx_line_aa(frame, x, y, nx, ny, white, a, 1);
      // Depth ends the recursion: an arm at 2 makes branches at 1, those make twigs at 0, and size
      // shrinks 40, 32, 25.
      if ((i == 128 || i == 256 || i == 384) && depth > 0) {
        overlay_gen_fft_branch(frame, nx, ny, static_cast<float>(sign * (angle + 0.392699081625)),
                               size * 80 / 100, level, depth - 1);
        sign = -sign;
      }
    }
    x = nx;
    y = ny;
  }
}

void overlay_gen_fft_lines(uint32_t* frame, uint32_t*, int32_t level, int32_t param_value) {
  int32_t cx = param_value & 1023, cy = (param_value >> 10) & 1023;
  if (param_value == 0) {
    cx = 640;
    cy = 360;
  }
  for (int k = 0; k < 8; ++k)
    overlay_gen_fft_branch(frame, cx, cy, static_cast<float>(k * 0.78539816325), 40, level, 2);
}

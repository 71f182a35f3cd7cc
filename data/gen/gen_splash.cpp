#include "data/gen/gen_splash.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int W = gen_splash_width, H = gen_splash_height;

// Escape count of the Mandelbrot iteration on a square-root ramp (0..254; 255 inside).
int escape(double cx, double cy) {
  double x = 0, y = 0;
  for (int n = 0; n < 96; ++n) {
    const double xx = x * x, yy = y * y;
    if (xx + yy > 16.0) return static_cast<int>(std::sqrt(n / 96.0) * 254.0);
    y = 2 * x * y + cy;
    x = xx - yy + cx;
  }
  return 255;
}
}  // namespace

bytes gen_splash_pixels() {
  bytes px(static_cast<size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double cx = -2.2 + 3.3 * x / W, cy = -1.1 + 2.2 * y / H;
      const int e = escape(cx, cy);
      uint8_t* p = &px[(static_cast<size_t>(y) * W + x) * 4];
      // Deep blue outside, warm gold at the edge of the set, black inside; kept under 128 so
      // the folded sum over a dark background stays bright.
      const int inside = e == 255;
      p[0] = static_cast<uint8_t>(inside ? 8 : 40 + e * 60 / 255);   // R
      p[1] = static_cast<uint8_t>(inside ? 6 : 10 + e * 100 / 255);  // G
      p[2] = static_cast<uint8_t>(inside ? 20 : 90 - e * 70 / 255);  // B
      p[3] = 255;
    }
  return px;
}

bytes gen_splash_mask() {
  bytes m(static_cast<size_t>(W) * H);
  // Soft-edged rounded rectangle: 255 inside, falling to 0 over the last 24 pixels.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int dx = std::min(x, W - 1 - x), dy = std::min(y, H - 1 - y);
      const int d = std::min(dx, dy);
      m[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(d >= 24 ? 255 : d * 255 / 24);
    }
  return m;
}

bool gen_splash(const std::string& pack) {
  const bytes px = gen_splash_pixels();
  const bytes mask = gen_splash_mask();
  bool ok = gen_write_file(pack + "/sormandelix/splash.tga", gen_tga(px.data(), W, H, 4));
  ok &= gen_write_file(pack + "/sormandelix/splash_mask.tga", gen_tga(mask.data(), W, H, 1));
  return ok;
}

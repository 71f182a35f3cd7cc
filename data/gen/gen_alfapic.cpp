// The overlay source's demo pictures: a wide sky larger than the frame (for panning), a ring
// with its own alpha, and a tile of stripes; each made from formulas, the same bytes every run.
#include "data/gen/gen_alfapic.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/gen/gen_writers.h"

namespace {
inline uint8_t clamp255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// 1600 x 1000 evening sky with banded hills: wider and taller than a 1280 x 720 frame.
bytes make_sky() {
  constexpr int w = 1600, h = 1000;
  bytes px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double t = static_cast<double>(y) / h;
      double hill = 0.62 + 0.08 * std::sin(x * 0.006) + 0.04 * std::sin(x * 0.017 + 1.3);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      if (t > hill) {
        double k = (t - hill) * 3.0;
        p[0] = clamp255(40 + 30 * k);
        p[1] = clamp255(70 + 60 * k + 20 * std::sin(x * 0.05));
        p[2] = clamp255(50 + 20 * k);
      } else {
        p[0] = clamp255(250 - 120 * t);
        p[1] = clamp255(140 + 60 * t + 30 * std::sin(x * 0.004));
        p[2] = clamp255(90 + 150 * t);
      }
    }
  return gen_jpg(px.data(), w, h, 3, 88);
}

// 384 x 384 coloured ring; alpha fades at its edges and is 0 outside.
bytes make_ring() {
  constexpr int s = 384;
  bytes px(static_cast<size_t>(s) * s * 4);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      double dx = x - s / 2.0 + 0.5, dy = y - s / 2.0 + 0.5;
      double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      double band = 1.0 - std::fabs(r - 130.0) / 50.0;
      uint8_t* p = &px[(static_cast<size_t>(y) * s + x) * 4];
      p[0] = clamp255(128 + 127 * std::sin(a * 3));
      p[1] = clamp255(128 + 127 * std::sin(a * 3 + 2.094));
      p[2] = clamp255(128 + 127 * std::sin(a * 3 + 4.189));
      p[3] = clamp255(band * 255);
    }
  return gen_tga(px.data(), s, s, 4);
}

// 640 x 360 diagonal stripes with a bright centre.
bytes make_stripes() {
  constexpr int w = 640, h = 360;
  bytes px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = (x - w / 2.0) / w, dy = (y - h / 2.0) / h;
      double glow = 1.0 - std::sqrt(dx * dx + dy * dy) * 1.6;
      bool on = ((x + y) / 24) % 2 == 0;
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = clamp255((on ? 230 : 40) * (0.4 + glow));
      p[1] = clamp255((on ? 90 : 20) * (0.4 + glow));
      p[2] = clamp255((on ? 200 : 120) * (0.4 + glow));
    }
  return gen_png(px.data(), w, h, 3);
}

bytes text_bytes(const char* t) { return bytes(t, t + std::char_traits<char>::length(t)); }
}  // namespace

bool gen_alfapic(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/alfapic/";
  bool ok = true;
  ok &= gen_write_file(dir + "sky.jpg", make_sky());
  ok &= gen_write_file(dir + "ring.tga", make_ring());
  ok &= gen_write_file(dir + "stripes.png", make_stripes());
  ok &= gen_write_file(dir + "list.txt", text_bytes("sky.jpg\r\nring.tga\r\nstripes.png\r\n"));
  return ok;
}

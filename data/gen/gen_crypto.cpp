// Morse dot and dash signs, a 5 x 5 sheet of 64-pixel compass signs, and two 16 x 16 key
// pictures: a made-up key of no value from a fixed seed (one byte per bit, 0 or 255) and its
// public companion.
#include "data/gen/gen_crypto.h"

#include <cmath>
#include <cstdint>

#include "data/gen/gen_writers.h"

namespace {
// RGBA, transparent black.
struct rgba_sheet {
  int w, h;
  bytes px;
  rgba_sheet(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
  void set(int x, int y, uint8_t a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(size_t(y) * w + x) * 4];
    p[0] = p[1] = p[2] = 255;
    if (a > p[3]) p[3] = a;
  }
};

void disc(rgba_sheet& s, double cx, double cy, double r) {
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d < r) s.set(x, y, static_cast<uint8_t>(d > r - 1 ? 255 * (r - d) : 255));
    }
}
void bar(rgba_sheet& s, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s.set(x, y, 255);
}
// A needle from the cell centre towards one of 24 directions, with a ring round the centre.
void compass(rgba_sheet& s, int cell) {
  const int ox = (cell % 5) * 64, oy = (cell / 5) * 64;
  const double a = cell * 6.283185307 / 25.0;
  for (int t = 0; t < 26; ++t) {
    const double x = ox + 32 + std::sin(a) * t, y = oy + 32 - std::cos(a) * t;
    for (int k = -1; k <= 1; ++k) s.set(int(x) + k, int(y), 255);
  }
  for (int k = 0; k < 360; ++k) {
    const double b = k * 6.283185307 / 360;
    s.set(int(ox + 32 + 28 * std::cos(b)), int(oy + 32 + 28 * std::sin(b)), 255);
  }
}

bytes key_bytes(uint32_t seed) {
  bytes k(256);
  for (uint8_t& b : k) {
    seed = seed * 214013u + 2531011u;
    b = (seed >> 16 & 1) ? 255 : 0;
  }
  return k;
}
}  // namespace

bool gen_crypto(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/crypto/";
  bool ok = true;
  rgba_sheet dot(12, 12);
  disc(dot, 6, 6, 4);
  ok &= gen_write_file(dir + "dot.png", gen_png(dot.px.data(), dot.w, dot.h, 4));
  rgba_sheet minus(28, 12);
  bar(minus, 2, 4, 26, 8);
  ok &= gen_write_file(dir + "minus.png", gen_png(minus.px.data(), minus.w, minus.h, 4));
  rgba_sheet signs(320, 320);
  for (int c = 0; c < 25; ++c) compass(signs, c);
  ok &= gen_write_file(dir + "signs.png", gen_png(signs.px.data(), signs.w, signs.h, 4));
  const bytes priv = key_bytes(0x1C0FFEEu);
  ok &= gen_write_file(dir + "ltcpriv.tga", gen_tga(priv.data(), 16, 16, 1));
  const bytes pub = key_bytes(0x2BADC0Du);
  ok &= gen_write_file(dir + "ltcc.png", gen_png(pub.data(), 16, 16, 1));
  return ok;
}

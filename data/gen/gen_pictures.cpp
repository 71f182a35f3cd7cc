// The noise source's pictures (two wide ones taller than the frame for its scroll, one small
// one it scales up, one grey) and picblock's soft round mask; formulas, the same bytes each run.
#include "data/gen/gen_pictures.h"

#include <cmath>
#include <cstdint>

#include "data/gen/gen_writers.h"

namespace {
inline uint8_t clamp255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Horizontal bands that wander: the noise scroll shows them sliding and tearing.
bytes bands(int w, int h, double freq, double hue) {
  bytes px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = std::sin(y * freq + std::sin(x * 0.01) * 2.0);
      const double u = std::sin(x * 0.023 + y * 0.005 + hue);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = clamp255(128 + 110 * v);
      p[1] = clamp255(128 + 90 * u * v + 30 * std::sin(hue));
      p[2] = clamp255(128 + 120 * u);
    }
  return gen_png(px.data(), w, h, 3);
}

// Concentric rings in grey.
bytes rings_grey(int w, int h) {
  bytes px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      px[static_cast<size_t>(y) * w + x] = clamp255(128 + 127 * std::sin(std::sqrt(dx * dx + dy * dy) * 0.08));
    }
  return gen_tga(px.data(), w, h, 1);
}

// 320 x 320 disc: opaque in the middle, falling off softly to 0 at the edge.
bytes round_mask() {
  constexpr int s = 320;
  bytes px(static_cast<size_t>(s) * s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const double dx = x - s / 2.0 + 0.5, dy = y - s / 2.0 + 0.5;
      const double r = std::sqrt(dx * dx + dy * dy) / (s / 2.0);
      px[static_cast<size_t>(y) * s + x] = clamp255((1.0 - r) * 3.0 * 255);
    }
  return gen_tga(px.data(), s, s, 1);
}

bytes text_bytes(const char* t) { return bytes(t, t + std::char_traits<char>::length(t)); }
}  // namespace

bool gen_pictures(const std::string& pack_dir) {
  const std::string noise = pack_dir + "/noise/";
  bool ok = true;
  ok &= gen_write_file(noise + "tall_a.png", bands(1280, 960, 0.05, 0.0));
  ok &= gen_write_file(noise + "tall_b.png", bands(1280, 1080, 0.11, 2.1));
  ok &= gen_write_file(noise + "small.png", bands(640, 360, 0.2, 4.0));
  ok &= gen_write_file(noise + "rings.tga", rings_grey(1280, 720));
  ok &= gen_write_file(noise + "list.txt",
                       text_bytes("# noise pictures: at least as wide as the frame, or scaled to it\n"
                                  "tall_a.png\ntall_b.png\n; the small one is scaled up\nsmall.png\n"
                                  "rings.tga\n"));
  ok &= gen_write_file(pack_dir + "/picblock/round.tga", round_mask());
  return ok;
}

// picliner's pictures (one exactly 1280 wide and taller than the frame, whose rows the lines
// pan through; one wider, which pans sideways) and rotozoom's tiles (seamless patterns of a few
// sizes, so the repeats show no seams); formulas, the same bytes each run.
#include "data/gen/gen_scanpics.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/gen/gen_writers.h"

namespace {
inline uint8_t scan_byte(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Diagonal stripes crossed by slow colour waves: every column differs from its neighbours.
bytes scan_stripes(int w, int h, double phase) {
  bytes px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::sin((x + y) * 0.045 + phase);
      const double u = std::sin(y * 0.011 + phase * 2.0) * std::cos(x * 0.007);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = scan_byte(128 + 100 * d * u + 20 * std::sin(x * 0.3));
      p[1] = scan_byte(128 + 110 * u);
      p[2] = scan_byte(128 + 120 * d);
    }
  return gen_png(px.data(), w, h, 3);
}

// A tile whose waves fit whole periods across it, so it repeats without a seam.
bytes scan_tile(int s, int kx, int ky, double hue) {
  bytes px(static_cast<size_t>(s) * s * 3);
  const double tau = 6.283185307179586;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const double a = std::sin(tau * kx * x / s) * std::cos(tau * ky * y / s);
      const double b = std::sin(tau * (x + y) * 2 / s + hue);
      uint8_t* p = &px[(static_cast<size_t>(y) * s + x) * 3];
      p[0] = scan_byte(128 + 120 * a);
      p[1] = scan_byte(128 + 90 * b);
      p[2] = scan_byte(128 + 60 * (a + b));
    }
  return gen_png(px.data(), s, s, 3);
}

bytes scan_text(const char* t) { return bytes(t, t + std::char_traits<char>::length(t)); }
}  // namespace

bool gen_scanpics(const std::string& pack_dir) {
  bool ok = true;
  const std::string liner = pack_dir + "/picliner/";
  ok &= gen_write_file(liner + "tall.png", scan_stripes(1280, 1024, 0.0));
  ok &= gen_write_file(liner + "wide.png", scan_stripes(1600, 720, 1.7));
  ok &= gen_write_file(liner + "list.txt",
                       scan_text("# picliner pictures: as wide as the frame and taller, then wider\n"
                                 "tall.png\nwide.png\n"));
  const std::string roto = pack_dir + "/rotozoom/";
  ok &= gen_write_file(roto + "tile_a.png", scan_tile(256, 3, 2, 0.0));
  ok &= gen_write_file(roto + "tile_b.png", scan_tile(512, 5, 4, 1.3));
  ok &= gen_write_file(roto + "tile_c.png", scan_tile(128, 1, 2, 2.6));
  ok &= gen_write_file(roto + "list.txt", scan_text("tile_a.png\ntile_b.png\ntile_c.png\n"));
  return ok;
}

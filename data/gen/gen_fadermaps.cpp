// Fader maps made from formulas, the same bytes every run. Each is a level per pixel: a map
// cross-fade shows input B first where the level is lowest, so every map spreads its levels
// over the whole 0..255 range.
#include "data/gen/gen_fadermaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
constexpr int W = 1280, H = 720;
constexpr double kPi = 3.14159265358979323846;

using field = std::vector<double>;

// Stretches any field to 0..255 (a flat field stays black).
bytes to_levels(const field& f) {
  // The field must hold at least one value, since both iterators are dereferenced. Only the
  // relative size of the values matters, so a formula may use whatever range suits it.
  const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
  const double span = *hi - *lo;
  bytes out(f.size());
  for (size_t i = 0; i < f.size(); ++i)
    out[i] = static_cast<uint8_t>(span > 0 ? std::lround((f[i] - *lo) * 255.0 / span) : 0);
  return out;
}

// Calls fn once per pixel, row by row from y = 0, at the pixel's centre. u and v run 0..1 across
// the frame.
template <typename F>
field make(F fn) {
  field f(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = (x + 0.5) / W, v = (y + 0.5) / H;          // 0..1
      // Both axes are divided by half the height, so circles stay round: cy spans about -1..1 and
      // cx about -1.78..1.78.
      const double cx = (x + 0.5 - W / 2.0) / (H / 2.0), cy = (y + 0.5 - H / 2.0) / (H / 2.0);
      f[static_cast<size_t>(y) * W + x] = fn(x, y, u, v, cx, cy);
    }
  return f;
}

// Unsigned arithmetic wraps, so the same x, y and seed give the same value every run.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

double lattice(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFF) / 65535.0; }

// Smooth value noise over a lattice of `cell` pixels.
double value_noise(double x, double y, double cell, uint32_t seed) {
  // The cell's four corner values are blended by the position inside the cell. The 3t^2 - 2t^3
  // easing has zero slope at 0 and 1, which hides creases at cell borders; a fraction of 0.25
  // becomes 0.156.
  const double gx = x / cell, gy = y / cell;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  double fx = gx - ix, fy = gy - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

struct map_def {
  char key;
  const char* name;
  field (*make)();
};

// Row order is the line order in list.txt, so a row inserted before the mask moves it off index 1.
// Each lambda captures nothing and so converts to a plain function pointer; its field is built
// only when called.
const map_def kMaps[] = {
    {'a', "wipe_right.tga", [] { return make([](int, int, double u, double, double, double) { return u; }); }},
    // Second: the demo scene source writes its mask into map 1; black until it does.
    {'q', "scenemask.tga", [] { return make([](int, int, double, double, double, double) { return 0.0; }); }},
    {'s', "wipe_down.tga", [] { return make([](int, int, double, double v, double, double) { return v; }); }},
    {'d', "wipe_diagonal.tga",
     [] { return make([](int, int, double u, double v, double, double) { return u + v; }); }},
    {'f', "radial.tga",
     [] { return make([](int, int, double, double, double cx, double cy) { return std::hypot(cx, cy); }); }},
    {'g', "diamond.tga",
     [] { return make([](int, int, double, double, double cx, double cy) { return std::abs(cx) + std::abs(cy); }); }},
    {'h', "box.tga",
     [] { return make([](int, int, double, double, double cx, double cy) { return std::max(std::abs(cx), std::abs(cy)); }); }},
    {'j', "clock.tga",
     [] {
       return make([](int, int, double, double, double cx, double cy) {
         // With the arguments swapped and cy negated, the angle is 0 towards y = 0 and grows
         // clockwise. Adding a full turn before fmod moves the negative half to pi..2 pi, leaving
         // one seam.
         return std::fmod(std::atan2(cx, -cy) + 2 * kPi, 2 * kPi);
       });
     }},
    {'k', "spiral.tga",
     [] {
       return make([](int, int, double, double, double cx, double cy) {
         // The angle as 0..1 of a turn. Its jump of 1 at the seam vanishes in the fmod below, so
         // the arm runs on unbroken.
         const double t = (std::atan2(cy, cx) + kPi) / (2 * kPi);
         return std::fmod(t + std::hypot(cx, cy) * 1.5, 1.0);
       });
     }},
    {'l', "noise.tga",
     [] {
       return make([](int x, int y, double, double, double, double) {
         // Separate seeds keep the three layers from repeating one pattern. The sum can reach
         // 1.75; to_levels rescales it.
         return value_noise(x, y, 96, 1) + 0.5 * value_noise(x, y, 40, 2) + 0.25 * value_noise(x, y, 14, 3);
       });
     }},
    {'z', "dissolve.tga",
     [] { return make([](int x, int y, double, double, double, double) { return double(hash(x, y, 7) & 255); }); }},
    {'x', "blocks.tga",
     [] { return make([](int x, int y, double, double, double, double) { return double(hash(x / 80, y / 80, 9) & 255); }); }},
    {'c', "blinds_h.tga",
     [] {
       // Fifteen bands of 48 rows. The 0.01 per band adds at most 0.14, under one level after
       // stretching, so the bands open almost together.
       return make([](int, int y, double, double, double, double) { return (y % 48) + (y / 48) * 0.01; });
     }},
    {'v', "blinds_v.tga",
     [] {
       return make([](int x, int, double, double, double, double) { return (x % 64) + (x / 64) * 0.01; });
     }},
    {'b', "checker.tga",
     [] {
       return make([](int x, int y, double u, double, double, double) {
         // u stays below 1, so even squares take levels 0..127 and odd ones 128..255: one set
         // fills from left to right before the other begins.
         return (((x / 80) + (y / 80)) & 1) * 1.0 + u;
       });
     }},
    {'n', "waves.tga",
     [] {
       return make([](int, int, double u, double v, double, double) {
         return u + 0.08 * std::sin(v * 6 * kPi) + 0.05 * std::sin(v * 17 * kPi);
       });
     }},
    {'m', "rings.tga",
     [] {
       // The level restarts every quarter unit of radius, which is 90 pixels.
       return make([](int, int, double, double, double cx, double cy) { return std::fmod(std::hypot(cx, cy) * 4, 1.0); });
     }},
};
}  // namespace

bool gen_fadermaps(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/sormandelix/fadermaps/";
  std::string list = "# key  map (8-bit greyscale, the screen size)\n";
  bool ok = true;
  // A failed write clears ok but doesn't stop the loop, and the map is still listed.
  for (const map_def& m : kMaps) {
    const bytes levels = to_levels(m.make());
    ok &= gen_write_file(dir + m.name, gen_tga(levels.data(), W, H, 1));
    list += std::string(1, m.key) + " " + m.name + "\n";
  }
  ok &= gen_write_file(dir + "list.txt", bytes(list.begin(), list.end()));
  return ok;
}

bool gen_motionblur_mask(const std::string& pack_dir) {
  // Sharp in the middle, trails growing towards the corners.
  const bytes levels = to_levels(make([](int, int, double, double, double cx, double cy) {
    const double r = std::hypot(cx, cy);
    // Squaring keeps the middle low for longer: halfway to a corner the level is about 64, not
    // 128.
    return r * r;
  }));
  return gen_write_file(pack_dir + "/sormandelix/motionblur/mask.tga", gen_tga(levels.data(), W, H, 1));
}

/*
 * Paints six picture layers from formulas and writes each as a four-channel TGA. Every painter
 * starts from a fully transparent layer, draws back to front through layer::set and returns it for
 * put to save. The scattered details come from a small generator with fixed seeds, so each run
 * gives the same pictures.
 */
#include "data/gen/gen_sarvelo.h"

#include <cmath>
#include <cstdint>

#include "data/gen/gen_writers.h"

namespace {
constexpr int kTile = 1900;      // every layer but the rock repeats at this width
constexpr int kRockTile = 2300;
constexpr int kRows = 1520;      // room for the rises and the pad's pan below 720 rows
constexpr double kTau = 6.283185307179586;

uint8_t clamp8(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// An RGBA picture kRows high that starts out all zero, so whatever is not drawn stays transparent.
// set replaces the pixel, alpha included, without blending, so the last drawing wins.
struct layer {
  int w;
  bytes px;  // r, g, b, a
  explicit layer(int width) : w(width), px(static_cast<size_t>(width) * kRows * 4, 0) {}
  void set(int x, int y, double r, double g, double b, double a) {
    x = ((x % w) + w) % w;  // wrapped: drawing across the seam stays seamless
    if (y < 0 || y >= kRows) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    p[0] = clamp8(r);
    p[1] = clamp8(g);
    p[2] = clamp8(b);
    p[3] = clamp8(a);
  }
};

// A periodic ridge: sines whose periods divide the tile width.
double ridge(int x, int w, const double* amp, const double* phase, int n) {
  // Wave k makes k + 1 whole cycles over w, so the ridge meets itself at the seam. The result
  // stays within plus or minus the sum of the amplitudes.
  double v = 0;
  for (int k = 0; k < n; ++k) v += amp[k] * std::sin(kTau * (k + 1) * x / w + phase[k]);
  return v;
}

// Advances the caller's state and returns 0..32767. Adding, removing or reordering a call changes
// everything drawn after it from the same state.
uint32_t next(uint32_t& s) {
  s = s * 214013u + 2531011u;
  return (s >> 16) & 32767u;
}

layer sky() {
  layer l(kTile);
  for (int y = 0; y < kRows; ++y) {
    const double t = static_cast<double>(y) / kRows;
    for (int x = 0; x < kTile; ++x)
      l.set(x, y, 8 + 60 * t * t, 10 + 30 * t, 40 + 70 * t, 255);
  }
  return l;
}

layer stars() {
  layer l(kTile);
  uint32_t s = 77;
  for (int i = 0; i < 900; ++i) {
    // Stars keep to the top 1100 rows.
    const int x = static_cast<int>(next(s) % kTile), y = static_cast<int>(next(s) % 1100);
    const double b = 120 + next(s) % 136;
    l.set(x, y, b, b, b * 0.9 + 25, 255);
    if (next(s) % 4 == 0)  // a brighter star with a soft cross
      for (int d = 1; d <= 2; ++d) {
        // The arms fade with distance: alpha 160 next to the star, 80 one pixel further.
        const double a = 160 / d;
        l.set(x + d, y, b, b, b, a);
        l.set(x - d, y, b, b, b, a);
        l.set(x, y + d, b, b, b, a);
        l.set(x, y - d, b, b, b, a);
      }
  }
  return l;
}

layer moon() {
  layer l(kTile);
  const double cx = 1350, cy = 420, r = 70;
  // The box covers the radius of 70 plus the 40-pixel halo on each side.
  for (int y = static_cast<int>(cy - r - 40); y <= cy + r + 40; ++y)
    for (int x = static_cast<int>(cx - r - 40); x <= cx + r + 40; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d <= r) {
        const double crater = 12 * std::sin(x * 0.11) * std::sin(y * 0.13);
        // Alpha drops to 0 over the last 1.5 pixels to smooth the rim: at d = 69.25 it is 127.
        const double edge = d > r - 1.5 ? (r - d) / 1.5 * 255 : 255;
        l.set(x, y, 235 + crater, 230 + crater, 200 + crater, edge);
      } else if (d <= r + 40) {  // halo
        const double a = 70 * (1 - (d - r) / 40);
        // Squaring makes the halo fade faster than a straight line: halfway out a is 35 and the
        // stored alpha 17.
        l.set(x, y, 200, 200, 170, a * a / 70);
      }
    }
  return l;
}

// Mountains: two ridges, the far one paler. Screen row 0 is picture row 420.
layer mountains() {
  layer l(kTile);
  const double a1[4] = {60, 35, 18, 7}, p1[4] = {0.3, 1.9, 4.0, 2.2};
  const double a2[4] = {40, 28, 12, 5}, p2[4] = {2.5, 0.7, 3.1, 5.0};
  for (int x = 0; x < kTile; ++x) {
    // The amplitudes add up to 120, so the far ridge stays between rows 700 and 940.
    const int far = static_cast<int>(820 + ridge(x, kTile, a1, p1, 4));
    const int near = static_cast<int>(930 + ridge(x, kTile, a2, p2, 4));
    for (int y = far; y < kRows; ++y) {
      // Both ridges are filled in one pass down the column, the nearer one taking over from its
      // own line.
      const bool front = y >= near;
      const double shade = front ? 22 : 38;
      l.set(x, y, shade, shade + 6, shade + 22, 255);
    }
  }
  return l;
}

// A village: houses with pitched roofs and lit windows along a hill, 24 per tile.
layer village() {
  layer l(kTile);
  const double a[3] = {14, 8, 4}, p[3] = {1.0, 2.0, 3.5};
  for (int x = 0; x < kTile; ++x) {
    const int ground = static_cast<int>(1060 + ridge(x, kTile, a, p, 3));
    for (int y = ground; y < kRows; ++y) l.set(x, y, 14, 16, 22, 255);
  }
  uint32_t s = 5;
  for (int i = 0; i < 24; ++i) {
    // One house per slot of about 79 pixels, moved right by up to 29. Wide houses can overlap the
    // next one, which is painted later, and the last may cross the seam, where set wraps it.
    const int hx = i * kTile / 24 + static_cast<int>(next(s) % 30);
    const int hw = 34 + static_cast<int>(next(s) % 30), hh = 22 + static_cast<int>(next(s) % 18);
    // Four rows below the hill line at the house's left edge, so the wall starts inside the ground
    // there.
    const int base = static_cast<int>(1064 + ridge(hx, kTile, a, p, 3));
    for (int y = base - hh; y < base; ++y)
      for (int x = hx; x < hx + hw; ++x) l.set(x, y, 18, 18, 24, 255);
    // Each row up loses a pixel on both sides: a 34-pixel house has a 38-pixel eave and a 2-pixel
    // top.
    for (int k = 0; k < hw / 2 + 2; ++k)  // roof
      for (int x = hx - 2 + k; x < hx + hw + 2 - k; ++x) l.set(x, base - hh - k, 26, 14, 14, 255);
    // A window is drawn only if it ends before the right wall: a 34-pixel house has room for two.
    // About two in three are lit.
    for (int wx = hx + 6; wx + 6 < hx + hw; wx += 14)  // windows
      if (next(s) % 3)
        for (int y = base - hh + 6; y < base - hh + 13; ++y)
          for (int x = wx; x < wx + 6; ++x) l.set(x, y, 250, 200, 90, 255);
  }
  return l;
}

// The rock: a dark crag on the left of its 2300-pixel tile, rising from the bottom.
layer rock() {
  layer l(kRockTile);
  const double a[5] = {120, 60, 30, 14, 6}, p[5] = {4.4, 0.9, 2.2, 5.5, 1.3};
  for (int x = 0; x < kRockTile; ++x) {
    // A bell curve that is 1 at x = 500, where it lifts the top by the full 260 rows to about row
    // 920.
    const double crag = std::exp(-std::pow((x - 500.0) / 380.0, 2.0));
    const int top = static_cast<int>(1180 - 260 * crag + ridge(x, kRockTile, a, p, 5) * 0.25);
    for (int y = top; y < kRows; ++y) {
      const double tex = 6 * std::sin(x * 0.05 + y * 0.03);
      l.set(x, y, 20 + tex, 18 + tex, 22 + tex, 255);
    }
  }
  return l;
}

bool put(const std::string& dir, const char* name, const layer& l) {
  return gen_write_file(dir + "/sarvelo/" + name, gen_tga(l.px.data(), l.w, kRows, 4));
}
}  // namespace

// Each layer is a temporary, freed before the next is painted, so one full picture is held at a
// time. A failed write does not stop the later ones.
bool gen_sarvelo(const std::string& pack_dir) {
  bool ok = put(pack_dir, "00-obloha.tga", sky());
  ok &= put(pack_dir, "01-stars.tga", stars());
  ok &= put(pack_dir, "02-mesiac.tga", moon());
  ok &= put(pack_dir, "03-hory.tga", mountains());
  ok &= put(pack_dir, "04-dedina.tga", village());
  ok &= put(pack_dir, "05-skala.tga", rock());
  return ok;
}

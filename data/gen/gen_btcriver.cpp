// Transactions come in bursts: seconds with several records (runs of equal times) between quiet
// gaps, amounts mostly below a unit with a few large ones, so the river shows rings, discs and
// the spreading of equal seconds. Fields 2..6 are filler the reader skips.
#include "data/gen/gen_btcriver.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/gen/gen_writers.h"

namespace {
struct lcg {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }
};

std::string table() {
  lcg r{20261214u};
  static const char* const kinds[] = {"pay", "swap", "fee", "mint", "move", "Burn", "zap"};
  std::string out;
  int32_t t = 1700000000;
  const int32_t end = t + 600;
  int32_t n = 0;
  while (t < end && n < 2000) {
    const int32_t run = 1 + r.below(5);
    for (int32_t k = 0; k < run && n < 2000; ++k, ++n) {
      char id[65];
      for (int i = 0; i < 64; ++i) id[i] = "0123456789abcdef"[r.below(16)];
      id[64] = 0;
      const int32_t a = r.below(8) == 0 ? 100000000 * (1 + r.below(6)) + 1000000 * r.below(100)
                                        : 1000000 * r.below(100) + r.below(1000000);
      const int32_t b = r.below(3) == 0 ? 100000000 * r.below(3) + 1000000 * r.below(100) : 0;
      char line[256];
      std::snprintf(line, sizeof line, "%d,%s,%d,%d,in,out,%d,%d,%s,%d\n", t, id, r.below(900000), r.below(4),
                    r.below(1 << 20), a, kinds[r.below(7)], b);
      out += line;
    }
    t += r.below(3) == 0 ? 0 : 1;
    if (r.below(2) == 0) t += r.below(2);
  }
  return out;
}

uint8_t c255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A ring with a band of waves through it, soft-edged, on black (the river adds it).
bytes logo() {
  constexpr int W = 1280, H = 720;
  bytes px(static_cast<size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double dx = x - 640.0, dy = y - 360.0, d = std::sqrt(dx * dx + dy * dy);
      const double ring = std::exp(-std::pow((d - 220) / 14, 2));
      const double wave = 360 + 40 * std::sin(x * 0.018) + 12 * std::sin(x * 0.061);
      const double band = d < 240 ? std::exp(-std::pow((y - wave) / 18, 2)) : 0;
      uint8_t* p = &px[(static_cast<size_t>(y) * W + x) * 4];
      p[0] = c255(250 * ring + 60 * band);
      p[1] = c255(190 * ring + 170 * band);
      p[2] = c255(60 * ring + 240 * band);
      p[3] = 255;
    }
  return px;
}
}  // namespace

bool gen_btcriver(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/btcriver/";
  const std::string csv = table();
  bool ok = gen_write_file(dir + "data.csv", bytes(csv.begin(), csv.end()));
  const bytes px = logo();
  ok &= gen_write_file(dir + "logo.tga", gen_tga(px.data(), 1280, 720, 4));
  return ok;
}

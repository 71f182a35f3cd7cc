// Pictures taller and wider than the screen with columns that differ from their neighbours, so
// the column windows and shifts of mtadist show: vertical colour bands over slow waves.
#include "data/gen/gen_mtadist.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/gen/gen_writers.h"

namespace {
constexpr int kW = 1600, kH = 1440;

uint8_t c255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

bytes still(int n) {
  bytes px(static_cast<size_t>(kW) * kH * 3);
  const double fx = 0.011 + 0.004 * n, fy = 0.006 + 0.002 * n, ph = 1.3 * n;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double band = std::sin(x * fx + ph) + 0.6 * std::sin(x * fx * 3.7 + y * 0.002);
      const double wave = std::sin(y * fy + std::sin(x * 0.003 + ph) * 2);
      uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 3];
      p[0] = c255(128 + 90 * band + 37 * wave);
      p[1] = c255(128 + 110 * std::sin(band * 2 + wave + ph));
      p[2] = c255(128 + 120 * std::cos(wave * 3 - band + 2 * ph));
    }
  return px;
}
}  // namespace

bool gen_mtadist(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/mtadist/";
  std::string list;
  bool ok = true;
  for (int n = 0; n < 3; ++n) {
    const std::string name = "column" + std::to_string(n + 1) + ".jpg";
    const bytes px = still(n);
    ok &= gen_write_file(dir + name, gen_jpg(px.data(), kW, kH, 3, 90));
    list += name + "\n";
  }
  ok &= gen_write_file(dir + "list.txt", bytes(list.begin(), list.end()));
  return ok;
}

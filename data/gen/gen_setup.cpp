#include "data/gen/gen_setup.h"

#include <cmath>
#include <cstdint>

namespace {
inline uint8_t c255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
constexpr int title_w = 960, title_h = 296, tabs_w = 311, tabs_h = 16;
}  // namespace

// Deep blue night with interference rings and a bright horizon band.
bytes gen_setup_title_rgb() {
  bytes px(size_t(title_w) * title_h * 3);
  for (int y = 0; y < title_h; ++y)
    for (int x = 0; x < title_w; ++x) {
      const double dx = x - 700.0, dy = y - 120.0, r = std::sqrt(dx * dx + dy * dy);
      const double rings = 0.5 + 0.5 * std::sin(r * 0.09) * std::cos(x * 0.013 + y * 0.021);
      const double horizon = std::exp(-std::pow((y - 210.0) / 18.0, 2.0));
      uint8_t* p = &px[(size_t(y) * title_w + x) * 3];
      p[0] = c255(20 + 90 * rings * (1.0 - y / 400.0) + 200 * horizon);
      p[1] = c255(12 + 50 * rings + 120 * horizon);
      p[2] = c255(60 + 150 * rings * (1.0 - x / 1400.0) + 60 * horizon);
    }
  return px;
}

// Five tabs at the zones the setup pages use; the lower half is the unselected look.
bytes gen_setup_tabs_rgb() {
  static const int zones[5][2] = {{0, 45}, {50, 105}, {110, 179}, {184, 244}, {261, 310}};
  static const uint8_t colours[5][3] = {{255, 241, 83}, {255, 206, 143}, {190, 235, 255}, {178, 251, 255}, {255, 165, 133}};
  bytes px(size_t(tabs_w) * tabs_h * 3, 0);
  for (int look = 0; look < 2; ++look)
    for (int t = 0; t < 5; ++t)
      for (int y = 0; y < 8; ++y)
        for (int x = zones[t][0]; x <= zones[t][1]; ++x) {
          const bool edge = y == 0 || y == 7 || x == zones[t][0] || x == zones[t][1];
          const int div = look == 0 ? (edge ? 2 : 1) : (edge ? 3 : 5);
          uint8_t* p = &px[(size_t(look * 8 + y) * tabs_w + x) * 3];
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(colours[t][c] / div);
        }
  return px;
}

// The first replay a new configuration names: a state of the sources that configuration loads,
// copper bars over the mix's own echo from the render ring, at time 0.
std::string gen_setup_welcome_text() {
  static const char* const lines[] = {
      "# the setup screen's first replay: copper bars over their own echo",
      "source,down,copper",
      "source,up,render",
      "source,right,<none>",
      "source,master,<none>",
      "fader,cross",
      "fader2,cross",
      "fader3,cross",
      "mixer,cross_fade,96",
      "mixer,cross_fade2,0",
      "mixer,cross_fade3,0",
      "engine,master_with_fx,1",
  };
  std::string t;
  for (const char* l : lines) t += std::string(l) + "\r\n";
  return t;
}

bool gen_setup(const std::string& pack_dir) {
  const bytes title = gen_setup_title_rgb(), tabs = gen_setup_tabs_rgb();
  bool ok = gen_write_file(pack_dir + "/marvolen.tga", gen_tga(title.data(), title_w, title_h, 3));
  ok &= gen_write_file(pack_dir + "/sormandelix/gui/setup_tabs.tga", gen_tga(tabs.data(), tabs_w, tabs_h, 3));
  const std::string welcome = gen_setup_welcome_text();
  ok &= gen_write_file(pack_dir + "/welcome.crs", bytes(welcome.begin(), welcome.end()));
  return ok;
}

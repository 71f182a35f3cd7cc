// Formulas, the same bytes each run: a swirl for the twirl maps, slanted waves for the shift
// map, two patterned pictures and a rippled depth map for the twister.
#include "data/gen/gen_feedback_maps.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
inline uint8_t clamp255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The fetch of each pixel turns around the middle: x and y offsets of a rotation, 0..255
// with 128 for none (the source uses the top three bits).
bytes twirl(int w, int h, bool y_map) {
  bytes px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy) + 1.0;
      const double s = std::sin(r * 0.02);
      const double v = y_map ? dx / r * s : -dy / r * s;
      px[static_cast<size_t>(y) * w + x] = clamp255(128 + 127 * v);
    }
  return gen_tga(px.data(), w, h, 1);
}

bytes shift_map(int w, int h) {
  bytes px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = clamp255(24 + 20 * std::sin((x + y * 2) * 0.015) + 8 * std::sin(y * 0.1));
  return gen_tga(px.data(), w, h, 1);
}

// Rings of colour crossed by stripes: the twister's rows run around the centre, its columns
// outward, so both show as they bend.
bytes picture(int variant) {
  constexpr int s = 1024;
  std::vector<uint8_t> px(static_cast<size_t>(s) * s * 4);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * s + x) * 4];
      const double a = std::sin(x * (variant ? 0.05 : 0.02)), b = std::sin(y * (variant ? 0.012 : 0.03));
      const bool check = ((x >> (variant ? 6 : 5)) + (y >> 6)) & 1;
      p[0] = clamp255(128 + 120 * a * (check ? 1 : 0.5));
      p[1] = clamp255(128 + 120 * b);
      p[2] = clamp255(variant ? 255 * (check ? 1 : 0.2) : 128 + 100 * a * b);
      p[3] = 255;
    }
  return gen_tga(px.data(), s, s, 4);
}

bytes depth_map() {
  constexpr int s = 1536;
  bytes px(static_cast<size_t>(s) * s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x)
      px[static_cast<size_t>(y) * s + x] = clamp255(32 + 31 * std::sin(x * 0.021) * std::cos(y * 0.017));
  return gen_tga(px.data(), s, s, 1);
}

bytes text_bytes(const char* t) { return bytes(t, t + std::char_traits<char>::length(t)); }
}  // namespace

bool gen_feedback_maps(const std::string& pack_dir) {
  bool ok = true;
  ok &= gen_write_file(pack_dir + "/shifter/twirl_x.tga", twirl(640, 360, false));
  ok &= gen_write_file(pack_dir + "/shifter/twirl_y.tga", twirl(640, 360, true));
  ok &= gen_write_file(pack_dir + "/shifter/shift.tga", shift_map(640, 360));
  ok &= gen_write_file(pack_dir + "/twister/rings.tga", picture(0));
  ok &= gen_write_file(pack_dir + "/twister/checks.tga", picture(1));
  ok &= gen_write_file(pack_dir + "/twister/list.txt", text_bytes("rings.tga\nchecks.tga\n"));
  ok &= gen_write_file(pack_dir + "/twister/d.tga", depth_map());
  return ok;
}

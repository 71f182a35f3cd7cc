#include "data/gen/gen_drovnik.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/gen/gen_models3d.h"
#include "data/gen/gen_writers.h"

namespace {
uint8_t coord(double v) {
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(i < 0 ? 0 : i > 254 ? 254 : i);
}

// Frames of a spinning flower of triangles, each frame closed as the painter's recorder closes
// it: seven 0xFF, a 30 x 17 thumbnail of the frame's colours.
bytes triangle_video(int frames, int petals, double spin, int shade_base) {
  bytes out;
  for (int f = 0; f < frames; ++f) {
    const double a0 = f * spin;
    const double pulse = 0.75 + 0.25 * std::sin(f * 0.09);
    for (int ring = 0; ring < 3; ++ring) {
      const double r_in = 20.0 + ring * 28.0, r_out = (55.0 + ring * 30.0) * pulse;
      for (int p = 0; p < petals; ++p) {
        const double a = a0 * (ring % 2 ? -1.0 : 1.0) + p * 2.0 * M_PI / petals;
        const double w = M_PI / petals * 0.8;
        out.push_back(coord(127.5 + r_in * std::cos(a - w)));
        out.push_back(coord(127.5 + r_in * std::sin(a - w)));
        out.push_back(coord(127.5 + r_out * std::cos(a)));
        out.push_back(coord(127.5 + r_out * std::sin(a)));
        out.push_back(coord(127.5 + r_in * std::cos(a + w)));
        out.push_back(coord(127.5 + r_in * std::sin(a + w)));
        out.push_back(static_cast<uint8_t>((shade_base + p * 37 + ring * 50 + f) % 200 + 40));
      }
    }
    for (int i = 0; i < 7; ++i) out.push_back(0xFF);
    out.push_back(30);
    out.push_back(17);
    for (int i = 0; i < 30 * 17; ++i) {
      out.push_back(static_cast<uint8_t>(i * 3 + f));
      out.push_back(static_cast<uint8_t>(i + f * 2));
      out.push_back(static_cast<uint8_t>(255 - i / 2));
    }
  }
  return out;
}

// A lotus: a flattened sphere whose rim rises in eight petals.
gen_3ds_mesh lotus(float r, int rings, int segments) {
  gen_3ds_mesh m;
  m.name = "lotus";
  for (int i = 0; i <= rings; ++i) {
    const double th = M_PI * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double ph = 2.0 * M_PI * j / segments;
      const double petal = 1.0 + 0.45 * std::fabs(std::cos(4.0 * ph)) * std::sin(th);
      const double rr = r * petal * std::sin(th);
      m.xyz.push_back(static_cast<float>(rr * std::cos(ph)));
      m.xyz.push_back(static_cast<float>(r * 0.6 * std::cos(th) + 0.3 * r * petal * std::sin(th) * std::sin(th)));
      m.xyz.push_back(static_cast<float>(rr * std::sin(ph)));
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int a = i * segments + j, b = i * segments + (j + 1) % segments;
      const int c = a + segments, d = b + segments;
      m.abc.insert(m.abc.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(c), static_cast<uint16_t>(b)});
      m.abc.insert(m.abc.end(), {static_cast<uint16_t>(b), static_cast<uint16_t>(c), static_cast<uint16_t>(d)});
    }
  return m;
}
// The node picture: white, with a title of thick strokes and a ring around it in black. The
// black area is large, so a random pixel is black often enough for quick placement.
bytes node_picture() {
  constexpr int w = 1920, h = 1080;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h, 255);
  auto block = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) px[static_cast<size_t>(y) * w + x] = 0;
  };
  // Five letter-like glyphs of bars, 220 wide, across the middle.
  for (int g = 0; g < 5; ++g) {
    const int x = 300 + g * 270, y = 380;
    block(x, y, x + 40, y + 320);                                 // left stem
    if (g % 2 == 0) block(x + 180, y, x + 220, y + 320);          // right stem
    block(x, y, x + 220, y + 40);                                 // top bar
    if (g != 1) block(x, y + 280, x + 220, y + 320);              // bottom bar
    if (g >= 2) block(x, y + 140, x + 160 + 20 * (g - 2), y + 180);  // middle bar
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot((x - w / 2) / 1.7, y - h / 2);
      if (d > 470 && d < 500) px[static_cast<size_t>(y) * w + x] = 0;
    }
  return gen_tga(px.data(), w, h, 1);
}
}  // namespace

bool gen_drovnik(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/demos/drovnik/";
  bool ok = gen_write_file(dir + "aviplay.vec", triangle_video(240, 12, 0.031, 0));
  ok &= gen_write_file(dir + "aviplay3.vec", triangle_video(180, 9, -0.047, 90));
  ok &= gen_write_file(dir + "lotus.3d", gen_3d({lotus(6.0f, 12, 32)}));
  ok &= gen_write_file(dir + "test_2.tga", node_picture());
  return ok;
}

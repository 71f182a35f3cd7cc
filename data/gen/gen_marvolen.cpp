// "marvolen": pictures of mixed sizes and formats made from formulas (plasma, rings, bars,
// checkers), grouped into banks by list files; a noload bank, a browse folder of JPEG
// files and an animated GIF written by the engine's own GIF writer.
#include "data/gen/gen_marvolen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/gen/gen_writers.h"
#include "gfx/gif_anim.h"
#include "platform/plat_file.h"

namespace {
inline uint8_t c255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Picture n of the set: its look is chosen by n so every file differs.
bytes pixels(int n, int w, int h, int channels) {
  bytes px(static_cast<size_t>(w) * h * channels);
  const double f = 0.004 + 0.003 * (n % 5), ph = n * 0.7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v;
      switch (n % 4) {
        case 0: v = std::sin(x * f + ph) + std::sin(y * f * 1.3) + std::sin((x + y) * f * 0.7); break;
        case 1: {
          const double dx = x - w / 2.0, dy = y - h / 2.0;
          v = std::sin(std::sqrt(dx * dx + dy * dy) * f * 6 + ph) * 1.5;
          break;
        }
        case 2: v = (((x / (8 + n)) + (y / (8 + n))) % 2) ? 1.2 : -1.2; break;
        default: v = std::sin(x * f * 3 + std::sin(y * f * 2 + ph) * 3); break;
      }
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * channels];
      const double t = (v + 3) / 6;
      if (channels == 1) {
        p[0] = c255(255 * t);
        continue;
      }
      p[0] = c255(128 + 127 * std::sin(t * 6.28 + ph));
      p[1] = c255(128 + 127 * std::sin(t * 6.28 + ph + 2.1));
      p[2] = c255(128 + 127 * std::sin(t * 6.28 + ph + 4.2));
      if (channels == 4) p[3] = c255(255 * t);
    }
  return px;
}

struct pic {
  const char* name;
  int w, h, channels;
};

bytes encode(const pic& p, int n) {
  const bytes px = pixels(n, p.w, p.h, p.channels);
  const std::string s = p.name;
  const std::string ext = s.substr(s.size() - 3);
  if (ext == "tga") return gen_tga(px.data(), p.w, p.h, p.channels);
  if (ext == "png") return gen_png(px.data(), p.w, p.h, p.channels);
  return gen_jpg(px.data(), p.w, p.h, p.channels, 85);
}

bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }

// Twelve frames of a turning ring on black, through the engine's GIF writer.
bool write_gif(const std::string& path) {
  constexpr int s = 100;
  if (!gif_anim_begin(s, s, 0)) return false;
  std::vector<uint32_t> frame(s * s);
  for (int k = 0; k < 12; ++k) {
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        const double dx = x - s / 2.0 + 0.5, dy = y - s / 2.0 + 0.5;
        const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) + k * 0.5236;
        const bool on = r > 25 && r < 45 && std::sin(a * 3) > 0;
        frame[y * s + x] = on ? (0xFF000000u | (c255(128 + 120 * std::cos(a)) << 16) |
                                 (c255(200 - k * 10) << 8) | c255(60 + k * 15))
                              : 0xFF000000u;
      }
    if (!gif_anim_add_frame(frame.data(), 8)) {
      gif_anim_close();
      return false;
    }
  }
  const bool ok = gif_anim_save(path.c_str()) == 1;
  gif_anim_close();
  return ok;
}
}  // namespace

bool gen_marvolen(const std::string& pack_dir, const std::string& loose_dir) {
  const std::string top = pack_dir + "/pictures/marvolen/";
  bool ok = true;
  // Bank 0: the top list (stills of every kind: screen-size, larger, smaller, portrait, grey).
  const pic bank0[] = {
      {"plasma.jpg", 1280, 720, 3},  {"wide.jpg", 1920, 1080, 3}, {"rings.tga", 640, 480, 3},
      {"checker.png", 320, 240, 3},  {"tall.jpg", 600, 900, 3},   {"alpha.tga", 400, 300, 4},
      {"grey.tga", 800, 600, 1},     {"waves.png", 1024, 768, 3}, {"small.jpg", 160, 120, 3},
      {"strip.png", 1280, 200, 3},   {"mist.jpg", 960, 540, 3},   {"greyring.png", 512, 512, 1},
  };
  std::string list = "# marvolen: the top list, bank 0\n";
  int n = 0;
  for (const pic& p : bank0) {
    ok &= gen_write_file(top + p.name, encode(p, n));
    list += std::string(1, static_cast<char>('a' + n)) + " " + p.name + "\n";
    ++n;
  }
  list += "y anim.gif\n";
  list += "z <browse> walk\n";
  list += "bank,1,lights\n";
  list += "bank,2,heavy,noload\n";
  ok &= gen_write_file(top + "list.txt", text(list));
  // Bank 1: a nested list.
  const pic bank1[] = {{"l1.jpg", 800, 450, 3}, {"l2.png", 640, 360, 3}, {"l3.tga", 1280, 720, 3},
                       {"l4.jpg", 1600, 900, 3}, {"l5.png", 200, 150, 3}, {"l6.jpg", 720, 576, 3}};
  std::string l1 = "; lights\n";
  for (const pic& p : bank1) {
    ok &= gen_write_file(top + "lights/" + p.name, encode(p, n));
    l1 += std::string(1, static_cast<char>('a' + (n % 26))) + " " + p.name + "\n";
    ++n;
  }
  // Two more screen-size stills (the sources that take only those, genetron): numbered past
  // every other picture so the others keep their bytes.
  const pic screen[] = {{"l7.jpg", 1280, 720, 3}, {"l8.tga", 1280, 720, 3}};
  int m = 40;
  for (const pic& p : screen) {
    ok &= gen_write_file(top + "lights/" + p.name, encode(p, m));
    l1 += std::string(1, static_cast<char>('s' + (m - 40))) + " " + p.name + "\n";
    ++m;
  }
  ok &= gen_write_file(top + "lights/list.txt", text(l1));
  // Bank 2: large pictures loaded only while shown.
  const pic bank2[] = {{"h1.jpg", 2000, 1500, 3}, {"h2.jpg", 1920, 1200, 3}, {"h3.png", 1400, 1000, 3},
                       {"h4.jpg", 1500, 2000, 3}};
  std::string l2 = "# heavy, noload\n";
  for (const pic& p : bank2) {
    ok &= gen_write_file(top + "heavy/" + p.name, encode(p, n));
    l2 += std::string(1, static_cast<char>('a' + (n % 26))) + " " + p.name + "\n";
    ++n;
  }
  ok &= gen_write_file(top + "heavy/list.txt", text(l2));
  // Loose files: the GIF (read from "dat/" only) and the browse folder.
  const std::string loose = loose_dir + "/pictures/marvolen/";
  if (plat_mkdir_p((loose + "walk").c_str()) != 0) return false;
  ok &= write_gif(loose + "anim.gif");
  const pic walk[] = {{"w1.jpg", 640, 480, 3}, {"w2.jpg", 1280, 720, 3}, {"w3.jpg", 1600, 1000, 3}};
  // The browser lists the loose folder; the pictures it then loads come from the pack.
  for (const pic& p : walk) {
    const bytes b = encode(p, n++);
    ok &= gen_write_file(loose + "walk/" + p.name, b);
    ok &= gen_write_file(top + "walk/" + p.name, b);
  }
  return ok;
}

#include "data/gen/gen_tolvek.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/gen/gen_models3d.h"
#include "data/gen/gen_writers.h"
#include "gui/gui_font.h"

namespace {
// 256 x 256 of soft diagonal bands and rings, so a scrolling 128-row window visibly moves.
bytes texture() {
  const int n = 256;
  std::vector<uint8_t> px(static_cast<size_t>(n) * n * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double band = 0.5 + 0.5 * std::sin((x + y) * 0.098);
      const double ring = 0.5 + 0.5 * std::cos(std::hypot(x - 128.0, y - 96.0) * 0.21);
      uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 3];
      p[0] = static_cast<uint8_t>(60 + 190 * band);          // r
      p[1] = static_cast<uint8_t>(30 + 200 * ring * band);   // g
      p[2] = static_cast<uint8_t>(90 + 160 * (1.0 - band));  // b
    }
  return gen_tga(px.data(), n, n, 3);
}

// The logo: a ring standing in the x-y plane with a bar across it, about 70 units wide.
gen_3ds_mesh logo() {
  gen_3ds_mesh ring = gen_3ds_torus(28.0f, 6.5f, 28, 10);
  for (size_t i = 0; i < ring.xyz.size(); i += 3) std::swap(ring.xyz[i + 1], ring.xyz[i + 2]);
  // The swap mirrors the shape: turn every face round so normals point out again.
  for (size_t f = 0; f < ring.abc.size(); f += 3) std::swap(ring.abc[f + 1], ring.abc[f + 2]);
  gen_3ds_mesh bar = gen_3ds_cube(1.0f);
  for (size_t i = 0; i < bar.xyz.size(); i += 3) {
    const float x = bar.xyz[i] * 30.0f, y = bar.xyz[i + 1] * 5.0f, z = bar.xyz[i + 2] * 5.0f;
    // A slanted bar: 30 degrees about z.
    bar.xyz[i] = x * 0.8660254f - y * 0.5f;
    bar.xyz[i + 1] = x * 0.5f + y * 0.8660254f;
    bar.xyz[i + 2] = z;
  }
  const uint16_t base = static_cast<uint16_t>(ring.xyz.size() / 3);
  ring.xyz.insert(ring.xyz.end(), bar.xyz.begin(), bar.xyz.end());
  ring.uv.insert(ring.uv.end(), bar.uv.begin(), bar.uv.end());
  for (uint16_t i : bar.abc) ring.abc.push_back(static_cast<uint16_t>(base + i));
  ring.name = "tolvek";
  return ring;
}

// 8-bit strip of the characters 32..126 from the 8 x 14 font (its rows 1..12), glyphs
// trimmed to their ink, each followed by a separator of 127 in row 0; row 12 holds the 127
// in column 0 that gives the height.
bytes font_strip() {
  const gui_font& f = gui_fonts[GUI_FONT_8X14];
  const int h = 12;
  std::vector<std::vector<uint8_t>> cols;
  auto lit = [&](int code, int r, int c) {
    const int g = code - f.first_code;
    if (code < f.first_code || code > f.last_code) return false;
    const uint8_t byte = f.data[(g * f.height + r) * f.row_bytes + c / 8];
    return ((byte >> (7 - (c % 8))) & 1) != 0;
  };
  for (int code = 32; code < 127; ++code) {
    int w = 0;
    for (int c = 0; c < 8; ++c)
      for (int r = 1; r <= h; ++r)
        if (lit(code, r, c)) w = c + 1;
    if (code == 32) w = 4;
    for (int c = 0; c < w; ++c) {
      std::vector<uint8_t> col(h + 1, 0);
      for (int r = 0; r < h; ++r) col[r] = lit(code, r + 1, c) ? 255 : 0;
      cols.push_back(col);
    }
    std::vector<uint8_t> sep(h + 1, 0);
    sep[0] = 127;
    cols.push_back(sep);
  }
  const int width = static_cast<int>(cols.size());
  std::vector<uint8_t> px(static_cast<size_t>(width) * (h + 1));
  for (int x = 0; x < width; ++x)
    for (int y = 0; y <= h; ++y) px[static_cast<size_t>(y) * width + x] = cols[x][y];
  px[static_cast<size_t>(h) * width] = 127;
  return gen_tga(px.data(), width, h + 1, 1);
}

// The product logo: the name in the 16 x 16 font, twice its size, in an amber ramp, 312 x 40.
bytes product_logo() {
  const int w = 312, hgt = 40;
  std::vector<uint8_t> px(static_cast<size_t>(w) * hgt * 3, 0);
  const gui_font& f = gui_fonts[GUI_FONT_8X16];
  const char* name = "SORMANDELIX";
  for (int k = 0; name[k]; ++k) {
    const int g = name[k] - f.first_code;
    for (int r = 0; r < f.height; ++r)
      for (int c = 0; c < 8; ++c) {
        const uint8_t byte = f.data[(g * f.height + r) * f.row_bytes + c / 8];
        if (!((byte >> (7 - c)) & 1)) continue;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const int x = 8 + k * 27 + 2 * c + dx, y = 4 + 2 * r + dy;
            if (x >= w || y >= hgt) continue;
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = 255;
            p[1] = static_cast<uint8_t>(120 + 3 * y);
            p[2] = static_cast<uint8_t>(20 + 2 * y);
          }
      }
  }
  return gen_tga(px.data(), w, hgt, 3);
}
}  // namespace

bool gen_tolvek(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/sormandelix/tolvek/";
  bool ok = gen_write_file(dir + "txt3.tga", texture());
  ok &= gen_write_file(dir + "tolvek.3d", gen_3d({logo()}));
  ok &= gen_write_file(dir + "fontterminal12.tga", font_strip());
  ok &= gen_write_file(dir + "vexa_logo.tga", product_logo());
  return ok;
}

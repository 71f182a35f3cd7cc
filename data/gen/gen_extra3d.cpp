#include "data/gen/gen_extra3d.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "data/gen/gen_3ds.h"
#include "data/gen/gen_writers.h"
#include "gui/gui_font.h"

namespace {
using shape_fn = std::function<void(double th, double ph, double* x, double* y, double* z)>;

// A closed surface over a sphere's rings and segments: single poles, the seam shared, faces
// wound outwards. `shape` maps (polar, azimuth) to a point.
void add_closed(gen_3ds_mesh& m, int rings, int segments, const shape_fn& shape) {
  const uint16_t base = static_cast<uint16_t>(m.xyz.size() / 3);
  auto put = [&](double th, double ph) {
    double x, y, z;
    shape(th, ph, &x, &y, &z);
    m.xyz.push_back(static_cast<float>(x));
    m.xyz.push_back(static_cast<float>(y));
    m.xyz.push_back(static_cast<float>(z));
  };
  put(0.0, 0.0);  // top pole
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) put(M_PI * i / rings, 2.0 * M_PI * j / segments);
  put(M_PI, 0.0);  // bottom pole
  const int bottom = 1 + (rings - 1) * segments;
  auto ring_at = [&](int i, int j) { return static_cast<uint16_t>(base + 1 + (i - 1) * segments + j % segments); };
  auto tri = [&](uint16_t a, uint16_t b, uint16_t c) { m.abc.insert(m.abc.end(), {a, b, c}); };
  for (int j = 0; j < segments; ++j) tri(base, ring_at(1, j + 1), ring_at(1, j));
  for (int i = 1; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      tri(ring_at(i, j), ring_at(i, j + 1), ring_at(i + 1, j));
      tri(ring_at(i, j + 1), ring_at(i + 1, j + 1), ring_at(i + 1, j));
    }
  for (int j = 0; j < segments; ++j)
    tri(static_cast<uint16_t>(base + bottom), ring_at(rings - 1, j), ring_at(rings - 1, j + 1));
}

// Unit sphere direction: y up, azimuth from -z (the face looks at the viewer).
void dir(double th, double ph, double* x, double* y, double* z) {
  *x = std::sin(th) * std::sin(ph);
  *y = std::cos(th);
  *z = -std::sin(th) * std::cos(ph);
}

// A head about 8 units high: a skull, a narrower jaw, a nose, brows and eye hollows.
gen_3ds_mesh head(double length, double nose) {
  gen_3ds_mesh m;
  m.name = "head";
  add_closed(m, 16, 24, [=](double th, double ph, double* x, double* y, double* z) {
    double dx, dy, dz;
    dir(th, ph, &dx, &dy, &dz);
    const double jaw = dy < 0 ? 1.0 - 0.25 * (-dy) : 1.0;
    double r = 3.2;
    const double front = -dz;  // 1 at the face
    if (front > 0) {
      r += nose * std::exp(-(dx * dx) / 0.012 - (dy + 0.05) * (dy + 0.05) / 0.03) * front;
      r += 0.25 * std::exp(-((dy - 0.3) * (dy - 0.3)) / 0.01) * front;  // brows
      for (double side : {-0.35, 0.35})
        r -= 0.3 * std::exp(-((dx - side) * (dx - side) + (dy - 0.18) * (dy - 0.18)) / 0.01) * front;
    }
    *x = r * dx * jaw;
    *y = r * dy * length;
    *z = r * dz * jaw;
  });
  return m;
}

// An ellipsoid part of a figure at (cx, cy, cz) with radii (rx, ry, rz), leaning by `lean`
// radians about x around its top.
void part(gen_3ds_mesh& m, double cx, double cy, double cz, double rx, double ry, double rz,
          double lean, int rings, int segments) {
  add_closed(m, rings, segments, [=](double th, double ph, double* x, double* y, double* z) {
    double dx, dy, dz;
    dir(th, ph, &dx, &dy, &dz);
    const double px = rx * dx, py = ry * dy - ry, pz = rz * dz;  // top at the origin
    *x = cx + px;
    *y = cy + ry + py * std::cos(lean) - pz * std::sin(lean);
    *z = cz + py * std::sin(lean) + pz * std::cos(lean);
  });
}

// A walking figure about 8 units high; `step` swings the arms and legs.
gen_3ds_mesh figure(double step) {
  gen_3ds_mesh m;
  m.name = "human";
  part(m, 0.0, 3.0, 0.0, 0.55, 0.6, 0.55, 0.0, 6, 8);          // head
  part(m, 0.0, 2.2, 0.0, 0.9, 1.35, 0.5, 0.0, 7, 10);          // body
  part(m, -1.15, 2.0, 0.0, 0.25, 1.2, 0.25, step, 5, 6);       // arms
  part(m, 1.15, 2.0, 0.0, 0.25, 1.2, 0.25, -step, 5, 6);
  part(m, -0.45, -0.5, 0.0, 0.32, 1.75, 0.32, -step, 6, 7);    // legs
  part(m, 0.45, -0.5, 0.0, 0.32, 1.75, 0.32, step, 6, 7);
  for (size_t i = 1; i < m.xyz.size(); i += 3) m.xyz[i] -= 0.5f;
  return m;
}

// Lit pixels of a GUI font as quads over a shared grid, 0.3 units a pixel, facing the viewer.
void text_plate(gen_3ds_mesh& m, const char* text, double y0, int font) {
  const gui_font& f = gui_fonts[font];
  const double cell = 0.3;
  const int n = static_cast<int>(std::strlen(text));
  const int cols = 8 * n + 1, rows = f.height + 1;
  const uint16_t base = static_cast<uint16_t>(m.xyz.size() / 3);
  const double x0 = -cell * 8 * n / 2.0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      m.xyz.push_back(static_cast<float>(x0 + c * cell));
      m.xyz.push_back(static_cast<float>(y0 + (f.height / 2 - r) * cell));
      m.xyz.push_back(0.0f);
    }
  auto at = [&](int r, int c) { return static_cast<uint16_t>(base + r * cols + c); };
  for (int k = 0; k < n; ++k) {
    const int g = static_cast<unsigned char>(text[k]) - f.first_code;
    for (int r = 0; r < f.height; ++r)
      for (int c = 0; c < 8; ++c) {
        const uint8_t byte = f.data[(g * f.height + r) * f.row_bytes];
        if (!((byte >> (7 - c)) & 1)) continue;
        const int gc = 8 * k + c;
        // (b - a) x (c - a) points to -z, toward the viewer.
        m.abc.insert(m.abc.end(), {at(r, gc), at(r + 1, gc), at(r, gc + 1)});
        m.abc.insert(m.abc.end(), {at(r, gc + 1), at(r + 1, gc), at(r + 1, gc + 1)});
      }
  }
}

// Drops grid vertices no face uses, so every vertex is a corner.
void compact(gen_3ds_mesh& m) {
  const size_t nv = m.xyz.size() / 3;
  std::vector<int> map(nv, -1);
  std::vector<float> xyz;
  for (uint16_t& i : m.abc) {
    if (map[i] < 0) {
      map[i] = static_cast<int>(xyz.size() / 3);
      xyz.insert(xyz.end(), {m.xyz[i * 3], m.xyz[i * 3 + 1], m.xyz[i * 3 + 2]});
    }
    i = static_cast<uint16_t>(map[i]);
  }
  m.xyz = xyz;
}

gen_3ds_mesh titles() {
  gen_3ds_mesh m;
  m.name = "titles";
  // The first title holds more than 256 faces, so a band over the low byte of the face index
  // always meets it.
  text_plate(m, "EXTRA3D", 0.0, GUI_FONT_8X16);
  text_plate(m, "SORMANDELIX", 125.0, GUI_FONT_8X8);
  compact(m);
  return m;
}
}  // namespace

bool gen_extra3d(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/demos/drovnik/";
  bool ok = gen_write_file(dir + "head.3ds", gen_3ds({head(1.25, 0.9)}));
  const char* poses[4] = {"human_angle.3ds", "human_angle2.3ds", "human_angle3.3ds", "human_angle4.3ds"};
  for (int i = 0; i < 4; ++i) ok &= gen_write_file(dir + poses[i], gen_3ds({figure(0.45 * std::sin(i * M_PI / 2))}));
  ok &= gen_write_file(dir + "head2.3ds", gen_3ds({head(1.45, 1.3)}));
  ok &= gen_write_file(dir + "titles.3ds", gen_3ds({titles()}));
  return ok;
}

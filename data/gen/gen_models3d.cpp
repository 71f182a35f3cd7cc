// The ".3d" models of the demo data. Shapes have radius 100, the scale the renderer's near and
// far distances (tens to thousands) are made for.
#include "data/gen/gen_models3d.h"

#include "data/gen/gen_writers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace {
// The spectrum source's shapes besides the sphere, each about 100 units in radius.
// An icosahedron split twice, its vertices pushed out onto the sphere.
gen_3ds_mesh spectrum_geosphere(float r) {
  gen_3ds_mesh m;
  m.name = "geosph";
  const float t = (1.0f + std::sqrt(5.0f)) / 2;
  std::vector<std::array<float, 3>> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<uint16_t, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int split = 0; split < 2; ++split) {
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> mid;
    auto middle = [&](uint16_t a, uint16_t b) {
      const auto key = std::minmax(a, b);
      if (auto it = mid.find(key); it != mid.end()) return it->second;
      v.push_back({(v[a][0] + v[b][0]) / 2, (v[a][1] + v[b][1]) / 2, (v[a][2] + v[b][2]) / 2});
      return mid[key] = static_cast<uint16_t>(v.size() - 1);
    };
    std::vector<std::array<uint16_t, 3>> next;
    for (const auto& c : f) {
      const uint16_t ab = middle(c[0], c[1]), bc = middle(c[1], c[2]), ca = middle(c[2], c[0]);
      next.push_back({c[0], ab, ca});
      next.push_back({c[1], bc, ab});
      next.push_back({c[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    f = std::move(next);
  }
  for (const auto& p : v) {
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    m.xyz.insert(m.xyz.end(), {p[0] * r / len, p[1] * r / len, p[2] * r / len});
    m.uv.insert(m.uv.end(), {0.5f + p[0] / len / 2, 0.5f - p[1] / len / 2});
  }
  // The icosahedron's winding: (b - a) x (c - a) points outwards.
  for (const auto& c : f) m.abc.insert(m.abc.end(), {c[0], c[1], c[2]});
  return m;
}

// A square pyramid standing on the xz plane, apex up.
gen_3ds_mesh spectrum_pyramid(float r) {
  gen_3ds_mesh m;
  m.name = "pyramid";
  m.xyz = {0, r, 0, -r, -r, -r, r, -r, -r, r, -r, r, -r, -r, r};
  m.uv = {0.5f, 0, 0, 1, 1, 1, 0, 1, 1, 1};
  m.abc = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
  return m;
}

// 128 thin upright triangles along the x axis.
gen_3ds_mesh spectrum_line128(float r) {
  gen_3ds_mesh m;
  m.name = "line_128";
  for (int i = 0; i < 128; ++i) {
    const float x = -r + 2 * r * static_cast<float>(i) / 127;
    m.xyz.insert(m.xyz.end(), {x, -r / 8, 0, x + 1, r / 8, 0, x - 1, r / 8, 0});
    m.uv.insert(m.uv.end(), {static_cast<float>(i) / 127, 1, static_cast<float>(i) / 127, 0,
                             static_cast<float>(i) / 127, 0});
    const uint16_t b = static_cast<uint16_t>(3 * i);
    m.abc.insert(m.abc.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)});
  }
  return m;
}

// A flat 16 x 16 grid in the xz plane, facing up.
gen_3ds_mesh spectrum_plane(float r) {
  gen_3ds_mesh m;
  m.name = "plane";
  constexpr int n = 16;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float u = static_cast<float>(j) / n, v = static_cast<float>(i) / n;
      m.xyz.insert(m.xyz.end(), {-r + 2 * r * u, 0, -r + 2 * r * v});
      m.uv.insert(m.uv.end(), {u, v});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const auto at = [](int a, int b) { return static_cast<uint16_t>(a * (n + 1) + b); };
      m.abc.insert(m.abc.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return m;
}

// An 11 x 11 grid, 2r across, flat in the x-z plane and centred (the gridconnect box sides).
gen_3ds_mesh gridconnect_grid(float r) {
  gen_3ds_mesh m;
  m.name = "grid";
  constexpr int n = 10;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) m.xyz.insert(m.xyz.end(), {-r + 2 * r * j / n, 0, -r + 2 * r * i / n});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const auto at = [](int a, int b) { return static_cast<uint16_t>(a * (n + 1) + b); };
      m.abc.insert(m.abc.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return m;
}
}  // namespace

bool gen_models3d(const std::string& pack_dir) {
  struct entry {
    const char* name;
    gen_3ds_mesh mesh;
  };
  const entry models[] = {
      {"spectrum/sphere.3d", gen_3ds_sphere(100.0f, 16, 24)},
      {"spectrum/geosph.3d", spectrum_geosphere(100.0f)},
      {"spectrum/pyramid.3d", spectrum_pyramid(100.0f)},
      {"spectrum/line_128.3d", spectrum_line128(100.0f)},
      {"spectrum/plane.3d", spectrum_plane(100.0f)},
      {"sormandelix/models/cube.3d", gen_3ds_cube(100.0f)},
      {"sormandelix/models/torus.3d", gen_3ds_torus(100.0f, 35.0f, 32, 16)},
      {"gridconnect/grid.3d", gridconnect_grid(100.0f)},
  };
  bool ok = true;
  for (const entry& e : models) ok &= gen_write_file(pack_dir + "/" + e.name, gen_3d({e.mesh}));
  return ok;
}

// The 3D viewer's model list "3dview/list.txt" and its models: a sphere, a cube and a torus made
// from one grid (equal vertex counts, so they morph into each other), a 5,000-face blob, a few
// small shapes and two ".3ds" files.
#pragma once
#include <functional>
#include <string>

#include "data/gen/gen_3ds.h"

// A (rings + 1) x (segments + 1) grid of vertices with two faces per cell; f maps (u, v) in
// 0..1 to a point. Every shape of one grid size has the same vertices and faces.
inline gen_3ds_mesh gen_zq3d_grid(int rings, int segments, const std::function<void(float, float, float*)>& f) {
  gen_3ds_mesh m;
  m.name = "grid";
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segments; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(segments);
      const float v = static_cast<float>(i) / static_cast<float>(rings);
      float p[3];
      f(u, v, p);
      m.xyz.insert(m.xyz.end(), p, p + 3);
      m.uv.push_back(u);
      m.uv.push_back(v);
    }
  const int row = segments + 1;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const auto at = [&](int a, int b) { return static_cast<uint16_t>(a * row + b); };
      const uint16_t q[6] = {at(i, j), at(i, j + 1), at(i + 1, j + 1),
                             at(i, j), at(i + 1, j + 1), at(i + 1, j)};
      m.abc.insert(m.abc.end(), q, q + 6);
    }
  return m;
}

bool gen_zq3d(const std::string& pack_dir);

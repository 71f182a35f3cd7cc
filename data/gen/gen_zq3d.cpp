/*
 * Builds the viewer's models from formulas and writes them with the list that names them. Most
 * shapes are functions from (u, v) to a point, which gen_zq3d_grid samples into vertices and
 * faces; the two ".3ds" models come from ready-made builders. Sphere, cube and torus must share
 * one grid size, because the list morphs them into each other vertex by vertex.
 */
#include "data/gen/gen_zq3d.h"

#include <algorithm>

#include "data/gen/gen_models3d.h"
#include "data/gen/gen_writers.h"

namespace {
constexpr float pi = 3.14159265358979323846f;

// v runs from the pole at +y to the one at -y and u goes once round the y axis. All vertices of
// the first row meet at one pole, those of the last at the other.
void sphere(float u, float v, float* p, float r) {
  const float t = pi * v, a = 2.0f * pi * u;
  p[0] = r * std::sin(t) * std::cos(a);
  p[1] = r * std::cos(t);
  p[2] = r * std::sin(t) * std::sin(a);
}
}  // namespace

bool gen_zq3d(const std::string& pack_dir) {
  constexpr int R = 12, S = 16;  // one grid for the morph sequence
  const gen_3ds_mesh ball = gen_zq3d_grid(R, S, [](float u, float v, float* p) { sphere(u, v, p, 100); });
  const gen_3ds_mesh cube = gen_zq3d_grid(R, S, [](float u, float v, float* p) {
    sphere(u, v, p, 1);
    // Dividing by the largest coordinate pushes the point out to a cube face: (0.6, 0.8, 0)
    // becomes (60, 80, 0). On a unit sphere m is at least about 0.58, so it can't be zero.
    const float m = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    for (int k = 0; k < 3; ++k) p[k] = p[k] / m * 80.0f;
  });
  const gen_3ds_mesh torus = gen_zq3d_grid(R, S, [](float u, float v, float* p) {
    const float a = 2.0f * pi * u, t = 2.0f * pi * v;
    p[0] = (70.0f + 30.0f * std::cos(t)) * std::cos(a);
    p[1] = 30.0f * std::sin(t);
    p[2] = (70.0f + 30.0f * std::cos(t)) * std::sin(a);
  });
  // 50 x 50 cells: 5,000 faces.
  const gen_3ds_mesh blob = gen_zq3d_grid(50, 50, [](float u, float v, float* p) {
    // The radius varies between 85 and 115. Whole numbers of waves make the bump zero at both
    // poles and at u = 0 and 1, so the surface closes without a gap.
    sphere(u, v, p, 100.0f * (1.0f + 0.15f * std::sin(10.0f * pi * u) * std::sin(8.0f * pi * v)));
  });
  const gen_3ds_mesh wave = gen_zq3d_grid(10, 10, [](float u, float v, float* p) {
    p[0] = (u - 0.5f) * 200.0f;
    p[1] = 20.0f * std::sin(4.0f * pi * u) * std::cos(4.0f * pi * v);
    p[2] = (v - 0.5f) * 200.0f;
  });
  const gen_3ds_mesh cone = gen_zq3d_grid(6, 16, [](float u, float v, float* p) {
    const float a = 2.0f * pi * u;
    // v = 0 is the tip and v = 1 the rim of radius 80; no face closes the base.
    p[0] = 80.0f * v * std::cos(a);
    p[1] = 100.0f - 200.0f * v;
    p[2] = 80.0f * v * std::sin(a);
  });
  bool ok = true;
  const std::string dir = pack_dir + "/3dview/";
  // A failed write clears ok but the remaining files are still attempted.
  ok &= gen_write_file(dir + "sphere.3d", gen_3d({ball}));
  ok &= gen_write_file(dir + "cube.3d", gen_3d({cube}));
  ok &= gen_write_file(dir + "torus.3d", gen_3d({torus}));
  ok &= gen_write_file(dir + "blob.3d", gen_3d({blob}));
  ok &= gen_write_file(dir + "wave.3d", gen_3d({wave}));
  ok &= gen_write_file(dir + "cone.3d", gen_3d({cone}));
  ok &= gen_write_file(dir + "ring.3ds", gen_3ds({gen_3ds_torus(90.0f, 25.0f, 24, 12)}));
  ok &= gen_write_file(dir + "box.3ds", gen_3ds({gen_3ds_cube(70.0f)}));
  // The names must match the files written above.
  const std::string list =
      "; The 3D viewer's models, one a line. \"is\" opens a morph sequence and \"if\" adds a\n"
      "; step: the model, the time in ms to morph into the next one, \"once\" to play it once.\n"
      "sphere.3d,is,2000\n"
      "cube.3d,if,2000\n"
      "torus.3d,if,2000\n"
      "blob.3d\n"
      "wave.3d\n"
      "cone.3d\n"
      "ring.3ds\n"
      "box.3ds\n";
  ok &= gen_write_file(dir + "list.txt", bytes(list.begin(), list.end()));
  return ok;
}

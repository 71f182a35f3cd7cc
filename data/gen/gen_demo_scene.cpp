/*
 * Writes a small demo scene into the pack folder: two GLSL programs, stored as text under .cpp
 * names, and two OBJ meshes computed from formulas. The shader texts are constants written out
 * unchanged. Each mesh builder feeds an obj_text, which hands back the number of every vertex it
 * adds so that faces can refer to it, and then joins the parts into one file. No random numbers or
 * outside input take part, so the shapes change only when the constants here do.
 */
#include "data/gen/gen_demo_scene.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
// Both programs light the mesh by its normal towards the eye; the first pulses along depth
// with the beat time, the second draws bands that travel with the scene time.
const char* const v_first =
    "#version 120\n"
    "uniform float ttime;\n"
    "varying vec3 n;\n"
    "varying vec3 p;\n"
    "void main(void) {\n"
    "  n = gl_NormalMatrix * gl_Normal;\n"
    "  vec4 v = gl_ModelViewMatrix * gl_Vertex;\n"
    "  p = v.xyz;\n"
    "  gl_FrontColor = gl_Color;\n"
    "  gl_BackColor = gl_Color;\n"
    "  gl_Position = gl_ProjectionMatrix * v;\n"
    "}\n";
// p is in eye space with the eye at the origin, so -p points at the viewer. abs() lights a surface
// the same whichever way its normal faces, and l stays within 0.35 to 1. A zero normal cannot be
// normalized, hence the fixed fallback. With fog 0, alpha runs from 0.675 edge-on to 1 face-on.
const char* const f_first =
    "#version 120\n"
    "uniform float ttimebeat;\n"
    "uniform float ttime;\n"
    "uniform float Slider0;\n"
    "uniform float Slider1;\n"
    "uniform float fog;\n"
    "varying vec3 n;\n"
    "varying vec3 p;\n"
    "void main(void) {\n"
    "  vec3 nn = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);\n"
    "  float l = 0.35 + 0.65 * abs(dot(nn, normalize(-p)));\n"
    "  float pulse = 0.5 + 0.5 * sin(ttimebeat * 8.9 + p.z * 0.7);\n"
    "  vec3 c = gl_Color.rgb * l * (0.8 + 0.2 * Slider0) + vec3(0.25 * pulse * Slider1);\n"
    "  float a = clamp(0.5 + 0.5 * l - 0.05 * fog, 0.0, 1.0);\n"
    "  gl_FragColor = vec4(c, a);\n"
    "}\n";
// Both programs share one vertex text, so an edit to v_first changes both written files; its
// varyings n and p must match those in both fragment texts.
const char* const v_second = v_first;
// rim is 0 where the surface faces the eye and 1 edge-on. The bands follow eye-space height, so
// they stay level in the view when the mesh turns.
const char* const f_second =
    "#version 120\n"
    "uniform float ttimebeat;\n"
    "uniform float ttime;\n"
    "uniform float Slider0;\n"
    "uniform float Slider1;\n"
    "varying vec3 n;\n"
    "varying vec3 p;\n"
    "void main(void) {\n"
    "  vec3 nn = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);\n"
    "  float rim = 1.0 - abs(dot(nn, normalize(-p)));\n"
    "  float band = 0.5 + 0.5 * sin(p.y * 3.0 - ttime * 2.0);\n"
    "  vec3 c = gl_Color.rgb * (0.45 + 0.55 * band) + vec3(rim * (0.3 + 0.4 * Slider0));\n"
    "  float a = clamp(0.4 + 0.6 * band + 0.2 * Slider1, 0.0, 1.0);\n"
    "  gl_FragColor = vec4(c, a);\n"
    "}\n";

// An OBJ text of one object: positions, then faces over them in the position-only corner
// form (the scene computes smooth normals).
struct obj_text {
  std::string s;
  int count = 0;
  // Returns the new vertex's number, counted from 1 as OBJ faces expect.
  int vertex(double x, double y, double z) {
    char line[96];
    std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", x, y, z);
    s += line;
    return ++count;
  }
  void face(int a, int b, int c) {
    faces += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
  }
  // Kept apart from s so that faces may be added between vertices, as spikes_obj does, and still
  // come after all positions in the text.
  std::string faces;
  std::string text(const char* name) const { return "# made by the data generator\no " + std::string(name) + "\n" + s + faces; }
};

constexpr double pi = 3.14159265358979323846;

// A ball of radius 0.2 with 26 cones whose tips lie 0.5 from the centre: 1 unit across.
std::string spikes_obj() {
  obj_text o;
  const int rings = 6, segments = 8;
  const int top = o.vertex(0, 0.2, 0);
  for (int r = 1; r < rings; ++r)
    for (int k = 0; k < segments; ++k) {
      const double th = pi * r / rings, ph = 2 * pi * k / segments;
      o.vertex(0.2 * std::sin(th) * std::cos(ph), 0.2 * std::cos(th), 0.2 * std::sin(th) * std::sin(ph));
    }
  const int bottom = o.vertex(0, -0.2, 0);
  // Valid for r from 1 to 5; k wraps, so ring(2, 8) is ring(2, 0), vertex 10. The last one,
  // ring(5, 7), is 41, just before bottom at 42.
  auto ring = [&](int r, int k) { return top + 1 + (r - 1) * segments + (k % segments); };
  for (int k = 0; k < segments; ++k) {
    o.face(top, ring(1, k + 1), ring(1, k));
    o.face(bottom, ring(rings - 1, k), ring(rings - 1, k + 1));
    for (int r = 1; r < rings - 1; ++r) {
      o.face(ring(r, k), ring(r, k + 1), ring(r + 1, k + 1));
      o.face(ring(r, k), ring(r + 1, k + 1), ring(r + 1, k));
    }
  }
  // Spike directions spread evenly over the sphere (a golden-angle spiral).
  const int spikes = 20, sides = 5;
  for (int i = 0; i < spikes; ++i) {
    // The half step keeps y between 0.95 and -0.95, so no spike sits exactly on a pole.
    const double y = 1 - 2 * (i + 0.5) / spikes, rad = std::sqrt(1 - y * y), ph = i * 2.399963229728653;
    const double d[3] = {rad * std::cos(ph), y, rad * std::sin(ph)};
    // Two directions across the spike's axis.
    double u[3] = {-d[2], 0, d[0]};
    // Towards the poles the horizontal vector above shrinks to nothing and could not be
    // normalized, so the x axis replaces it; here that affects the first and last spikes.
    if (std::fabs(d[1]) > 0.9) u[0] = 1, u[1] = 0, u[2] = 0;
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u) c /= ul;
    const double w[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    const int tip = o.vertex(0.5 * d[0], 0.5 * d[1], 0.5 * d[2]);
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * pi * k / sides, ca = 0.05 * std::cos(a), sa = 0.05 * std::sin(a);
      // The base centre lies 0.17 out, inside the ball's 0.2 radius, so the cone is left without a
      // closing face.
      o.vertex(0.17 * d[0] + ca * u[0] + sa * w[0], 0.17 * d[1] + ca * u[1] + sa * w[1],
               0.17 * d[2] + ca * u[2] + sa * w[2]);
    }
    // The base must directly follow its tip in numbering: with tip 43, the last side is 43, 48,
    // 44.
    for (int k = 0; k < sides; ++k) o.face(tip, tip + 1 + k, tip + 1 + (k + 1) % sides);
  }
  return o.text("spikes");
}

// A wavy ring: a torus of radius 0.35 and tube 0.14 whose tube swells three times around.
std::string plek_obj() {
  obj_text o;
  const int around = 36, tube = 12;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < tube; ++j) {
      const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
      // The tube radius runs from 0.105 to 0.175, so the ring reaches at most 0.525 from its
      // centre.
      const double r = 0.14 * (1 + 0.25 * std::sin(3 * a)), big = 0.35 + r * std::cos(b);
      o.vertex(big * std::cos(a), r * std::sin(b), big * std::sin(a));
    }
  // Both indices wrap to close the seams: at(36, 0) is vertex 1 again, and the highest is at(35,
  // 11), 432.
  auto at = [&](int i, int j) { return 1 + (i % around) * tube + (j % tube); };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < tube; ++j) {
      o.face(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      o.face(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return o.text("plek");
}

bool put_text(const std::string& path, const std::string& s) {
  return gen_write_file(path, bytes(s.begin(), s.end()));
}

bool put(const std::string& path, const char* text) {
  const std::string s(text);
  return gen_write_file(path, bytes(s.begin(), s.end()));
}
}  // namespace

bool gen_demo_scene(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/demos/marvolen/";
  // A failed write clears ok but does not stop the remaining files from being tried.
  bool ok = put(dir + "v_marvolen.cpp", v_first);
  ok &= put(dir + "f_marvolen.cpp", f_first);
  ok &= put(dir + "v_marvolen2.cpp", v_second);
  ok &= put(dir + "f_marvolen2.cpp", f_second);
  ok &= put_text(dir + "spikes.obj", spikes_obj());
  ok &= put_text(dir + "plek.obj", plek_obj());
  return ok;
}

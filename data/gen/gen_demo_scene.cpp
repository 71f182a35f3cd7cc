#include "data/gen/gen_demo_scene.h"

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
const char* const v_second = v_first;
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

bool put(const std::string& path, const char* text) {
  const std::string s(text);
  return gen_write_file(path, bytes(s.begin(), s.end()));
}
}  // namespace

bool gen_demo_scene(const std::string& pack_dir) {
  const std::string dir = pack_dir + "/demos/marvolen/";
  bool ok = put(dir + "v_marvolen.cpp", v_first);
  ok &= put(dir + "f_marvolen.cpp", f_first);
  ok &= put(dir + "v_marvolen2.cpp", v_second);
  ok &= put(dir + "f_marvolen2.cpp", f_second);
  return ok;
}

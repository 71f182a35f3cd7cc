// The tube in immediate-mode GL.
#include <GL/glew.h>

#include "scene/toolkit/scene_tube.h"

namespace {
// Sends the tube's strips straight to GL: each sink call becomes one GL call, and a normal applies
// to the vertices sent after it.
struct gl_sink final : scene_tube_sink {
  void begin_strip() override { glBegin(GL_TRIANGLE_STRIP); }
  void normal(float x, float y, float z) override { glNormal3f(x, y, z); }
  void vertex(float x, float y, float z) override { glVertex3f(x, y, z); }
  void end_strip() override { glEnd(); }
};
}  // namespace

void scene_tube_draw(scene_spline& spline, const scene_vec3& up, double start, double end, int32_t segments,
                     int32_t sides) {
  // The sink holds no data, so a fresh one per call is enough.
  gl_sink sink;
  scene_tube_draw(sink, spline, up, start, end, segments, sides);
}

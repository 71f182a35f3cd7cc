// Scene lights on the fixed-function pipeline.
#include "scene/toolkit/light.h"

#include <GL/glew.h>

// Drives one GL light from the movable's transform and the colour arrays. The constructor, draw
// and apply_at all go through set_up, which sends the position and the scaled colours to GL;
// apply_at takes the scale from falloff, the other two use 1. A current GL context is needed from
// construction to destruction.
light::light(int32_t kind_, uint32_t gl_light_, float far_radius, float near_radius, float intensity_)
    : kind(kind_),
      far_sq(far_radius * far_radius),
      near_sq(near_radius * near_radius),
      intensity(intensity_),
      gl_light(gl_light_) {
  set_up(1.0f);
}

light::~light() { glDisable(gl_light); }

float light::falloff(const scene_vec3f& p) const {
  if (far_sq == 0) return 1.0f;
  const scene_vec3f t(transform[12], transform[13], transform[14]);
  const float d2 = (t - p).length_squared();
  if (d2 < near_sq) return intensity;
  // Radii 2 and 4 are stored as 4 and 16, so d2 = 10 gives (16 - 10) / 12, half the intensity; the
  // strict tests keep the divisor above zero.
  if (near_sq < d2 && d2 < far_sq) return (far_sq - d2) * intensity / (far_sq - near_sq);
  return 0.0f;
}

// Only the eight fixed-function lights are driven; any other value leaves GL alone.
void light::set_up(float k) {
  if (gl_light < GL_LIGHT0 || gl_light > GL_LIGHT7) return;
  const float position[4] = {transform[12], transform[13], transform[14], 1.0f};
  auto scaled = [k](const float* c, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = c[i] * k;
    out[3] = c[3];
  };
  float a[4], d[4], s[4];
  scaled(ambient, a), scaled(diffuse, d), scaled(specular, s);
  glEnable(gl_light);
  // GL transforms the position by the modelview matrix current at this call, so the same light
  // lands elsewhere under another matrix.
  glLightfv(gl_light, GL_POSITION, position);
  glLightfv(gl_light, GL_AMBIENT, a);
  glLightfv(gl_light, GL_DIFFUSE, d);
  glLightfv(gl_light, GL_SPECULAR, s);
}

void light::draw() {
  glPushMatrix();
  glEnable(GL_LIGHTING);
  set_up(1.0f);
  glDisable(GL_LIGHTING);
  glPopMatrix();
}

void light::apply_at(scene_vec3f p) {
  glPushMatrix();
  set_up(falloff(p));
  glPopMatrix();
}

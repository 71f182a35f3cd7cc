// Scene 7: the plek (mesh 10) in orange through slot 8, turning with the scene time, seen from a
// distance slider 3 sets.
#include <GL/glew.h>
#include <GL/glu.h>

#include "core/rng.h"
#include "scene/scene_mesh_scenes.h"

void Prototype_Part_main::scene_plek_spin(const scene_app* in, float s1, float s2, float s3, float t, float te) {
  scene_begin(7);
  const float eye = 20.0f - 40.0f * s3;
  gluLookAt(0, 0, eye, 0, 0, 0, 0, -1, 0);
  glRotatef(20 * t, 5.23f * t, 2 * t, 1.77f);
  const scene_uniforms u{&shaders, 8};
  u.use();
  u.set("ttimebeat", te);
  u.set("ttime", t);
  u.set("_dat_x", static_cast<float>(in->pointer_x));
  (void)eng_rand_r(&scene_rand_state);
  glPushMatrix();
  glScalef(2, 2, 2);
  u.set("ttimebeat", te);
  u.set("Slider0", s1);
  u.set("Slider1", s2);
  glColor3f(1, 0.75f, 0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  u.set("fog", 0);
  scene_mesh_draw(&mesh[10], -1);
  glPopMatrix();
  scene_shader_off(&shaders);
}

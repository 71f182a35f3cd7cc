// Scene 3: eight shrinking copies of mesh 8 stacked towards the camera, each showing the group
// its time has reached, black fills under white outlines through slot 4.
#include <GL/glew.h>
#include <GL/glu.h>

#include "scene/scene_mesh_scenes.h"

void Prototype_Part_main::scene_mesh_ring_topview(const scene_app* in, float s1, float s2, float, float t, float te) {
  scene_begin(3);
  gluLookAt(0, 50, 0, 0, 0, 0, 0, 0, 1);
  const scene_uniforms u{&shaders, 4};
  if (t < 1115) {
    glScalef(-2, 2, 2);
    for (int i = 0; i < 8; ++i) {
      glPushMatrix();
      glTranslatef(0, static_cast<float>(i), 0);
      const float s = 4.0f - 3.0f * static_cast<float>(i) / 8.0f;
      glScalef(s, s, s);
      glScalef(1.1f, 1.1f, 1.1f);
      u.use();
      u.set("ttimebeat", te);
      u.set("Slider0", s1);
      u.set("Slider1", s2);
      u.set("ttime", t);
      u.set("_dat_x", 0);
      u.set("PosY", static_cast<float>(in->pointer_x));
      u.set("fog", static_cast<float>(i));
      const double x = static_cast<double>(t) - i / 2.0;
      const int32_t g = x <= 2.25 ? 2 : x <= 6.25 ? 1 : 0;
      glColor3f(0, 0, 0);
      scene_mesh_draw(&mesh[8], g);
      glLineWidth(1);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glColor3f(1, 1, 1);
      scene_mesh_draw(&mesh[8], g);
      if (i == 7) {
        // The last copy's outline once more, on top of everything.
        glLineWidth(2);
        u.set("fog", 8);
        glColor3f(1, 1, 1);
        glDisable(GL_DEPTH_TEST);
        scene_mesh_draw(&mesh[8], g);
        glEnable(GL_DEPTH_TEST);
      }
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glPopMatrix();
    }
  }
  scene_rand_state = 622;
  scene_shader_off(&shaders);
}

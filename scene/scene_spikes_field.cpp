// Scene 6: a 3 x 3 x 3 field of spikes (mesh 9) in orange through slot 7, the camera's distance
// and the copies' swing driven by the scene time and slider 3.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "core/rng.h"
#include "scene/scene_mesh_scenes.h"

// Places the camera and the turn of the whole field once, then draws the mesh cell by cell, with a
// matrix push and pop around each copy so that its offset and scale do not reach the next.
void Prototype_Part_main::scene_spikes_field(const scene_app* in, float s1, float s2, float s3, float t, float te) {
  scene_begin(6);
  const float eye = 20.0f * std::sin(t / 50.0f) - 2.0f * s3;
  gluLookAt(0, 0, eye, 0, 0, 0, 0, -1, 0);
  glRotatef(10 * t, 1.23f, 2, 1.77f);
  const scene_uniforms u{&shaders, 7};
  u.use();
  u.set("ttimebeat", te);
  u.set("ttime", t);
  u.set("_dat_x", static_cast<float>(in->pointer_x));
  (void)eng_rand_r(&scene_rand_state);
  const float a = 10 * s3;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        glPushMatrix();
        float x = 4.0f * i, y = 4.0f * j, z = 4.0f * k;
        // The swing's reach is ten times s3: at 0.5 a copy moves up to 5 on each axis, more than
        // the spacing of 4, so neighbours can cross. At 0 or below the grid stands still.
        if (s3 > 0) {
          x += a * std::sin(t + i + j + k);
          y += a * std::sin(t + i - j + 2 * k);
          z += a * std::cos(t - i - j - k);
        }
        glTranslatef(x, y, z);
        glScalef(2, 2, 2);
        u.set("ttimebeat", te);
        u.set("Slider0", s1);
        u.set("Slider1", s2);
        glColor3f(1, 0.75f, 0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        u.set("fog", 0);
        scene_mesh_draw(&mesh[9], -1);
        glPopMatrix();
      }
  scene_shader_off(&shaders);
}

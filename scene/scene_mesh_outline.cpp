// Scene 5: four copies of mesh 7 along z travel towards and past the camera, black fills under
// thick white outlines through slot 6.
#include <GL/glew.h>
#include <GL/glu.h>

#include "scene/scene_mesh_scenes.h"

// Slider 3 is left unnamed, as no figure is drawn here. The view is from the side until t = 20,
// then from z = 44 straight down the line of copies.
void Prototype_Part_main::scene_mesh_outline(const scene_app* in, float s1, float s2, float, float t, float te) {
  scene_begin(5);
  if (t < 20)
    gluLookAt(15, 0, 4, 0, 0, 0, 0, -1, 0);
  else
    gluLookAt(1.25, 1.5, 44, 1.25, 1.5, 0, 0, -1, 0);
  const scene_uniforms u{&shaders, 6};
  u.use();
  u.set("ttimebeat", te);
  u.set("Slider0", s1);
  u.set("Slider1", s2);
  u.set("ttime", t);
  u.set("_dat_x", static_cast<float>(in->pointer_x));
  // Stays outside the push in the loop, so it moves all copies together: copy k sits at z = t - 10
  // + 14k. At t = 20 they are at -18, -4, 10 and 24, and k = 1 reaches the eye at t = 40.
  glTranslatef(0, -3, t - 10);
  for (int k = -2; k <= 1; ++k) {
    glPushMatrix();
    glTranslatef(0, 0, 14.0f * k);
    u.use();
    u.set("ttimebeat", te);
    u.set("Slider0", s1);
    u.set("Slider1", s2);
    glColor3f(0, 0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    u.set("fog", 0);
    scene_mesh_draw(&mesh[7], -1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Only the outline's fog varies by copy, from -2 to 1; the fill needs its 0 set again on each
    // pass.
    u.set("fog", static_cast<float>(k));
    glLineWidth(3);
    glColor3f(1, 1, 1);
    scene_mesh_draw(&mesh[7], -1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
  }
  scene_shader_off(&shaders);
}

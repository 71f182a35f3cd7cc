// Scene 2: a V of five figures over fading floor strips, each with a flattened black copy and a
// line outline, watched by three camera set-ups in turn (an instant between two belongs to the
// later one).
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>

#include "scene/scene_mesh_scenes.h"

// Slider 3 is unnamed here because scene_figure_draw reads the stored copy to choose the figure.
void Prototype_Part_main::scene_figure_tracking(const scene_app* in, float s1, float s2, float, float t,
                                                float te) {
  scene_begin(2);
  // Each set-up includes -t in eye and target, so the camera keeps up with the figures. The first
  // circles at radius 15; the second backs away from 12 units at t = 20 towards 18 at t = 35; the
  // third looks along z.
  if (t < 20)
    gluLookAt(15 * std::cos(0.2 * t) - t, -1, 15 * std::sin(0.2 * t), -t, -1, 0, 0, 1, 0);
  else if (t < 35)
    gluLookAt(-t - 12 - 0.4 * (t - 20), 0, 0, -t, -1.7, 0, 0, 1, 0);
  else
    gluLookAt(-t, 0, 19.8, -t, -1.7, 0, 0, 1, 0);
  const scene_uniforms u{&shaders, 3};
  const float px = static_cast<float>(in->pointer_x);
  u.use();
  u.set("ttimebeat", te);
  u.set("ttime", t);
  u.set("_dat_x", px);
  u.set("Slider0", s1);
  u.set("Slider1", s2);
  glLineWidth(2);
  u.set("Active", 0);
  // Each pass draws a strip half a unit deep and its mirror across z = 0, leaving gaps of the same
  // size. Brightness falls from 1 at k = 0 to 0.2 at k = 4.
  for (int k = 0; k <= 4; ++k) {
    glPushMatrix();
    glTranslatef(0, 0.25f, 0);
    const float c = 1 - k / 5.0f, z = static_cast<float>(k);
    glColor3f(0.4f * c, 0, 0.2f * c);
    glBegin(GL_QUADS);
    glVertex3f(-1000, 0, -z);
    glVertex3f(1000, 0, -z);
    glVertex3f(1000, 0, -(z + 0.5f));
    glVertex3f(-1000, 0, -(z + 0.5f));
    glVertex3f(-1000, 0, z);
    glVertex3f(1000, 0, z);
    glVertex3f(1000, 0, z + 0.5f);
    glVertex3f(-1000, 0, z + 0.5f);
    glEnd();
    glPopMatrix();
  }
  u.set("Active", 1);
  u.use();
  u.set("ttimebeat", te);
  u.set("Slider0", s1);
  u.set("Slider1", s2);

  for (int k = -2; k <= 2; ++k) {
    const int ak = std::abs(k);
    glColor3f(0, 0, 0);
    glPushMatrix();
    // k = 0 is the tip at x = -t, and k = -2 and 2 trail at 4 - t, since travel is towards
    // negative x.
    glTranslatef(static_cast<float>(2 * ak) - t, 0, static_cast<float>(2 * k));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    u.set("_dat_x", 0);
    u.set("PosY", px);
    u.set("ttime", static_cast<float>(t - 0.05 * ak));
    // The base is rounded to float before the offset is added in double: t = 10 gives 160, so k =
    // -2 shows frame 139.8 and k = 2 shows 180.2.
    scene_figures_frame(this, static_cast<double>(static_cast<float>(6.0 * t + 100)) + 10.1 * k);
    glScalef(0.04f, -0.04f, 0.04f);
    glRotatef(-90, 0, 1, 0);
    glColor3f(1, 1, 1);
    scene_figure_draw(this);
    // The inner push confines the flattening to the black copy; without it the outline would be
    // flat too. Under the scale of -0.04 the shift of -5.5 becomes y = 0.22, just on the camera's
    // side of the strips at 0.25, so they do not cover it.
    glPushMatrix();
    glTranslatef(0, -5.5f, 0);
    glScalef(1, 0, 1);
    glColor3f(0, 0, 0);
    scene_figure_draw(this);
    glPopMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    u.set("_dat_x", 1);
    glColor3f(0.5f, 1, 1);
    scene_figure_draw(this);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  scene_shader_off(&shaders);
}

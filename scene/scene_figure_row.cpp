// Scene 0: two rows of figures before a dark magenta ground, the camera travelling along x with
// the scene time; the first row walks with it, the second stands still in one pose.
#include <GL/glew.h>
#include <GL/glu.h>

#include "scene/scene_mesh_scenes.h"

// The unnamed parameter is slider 3: it reaches the figures through scene_stored_s3, which render
// sets before calling the scene.
void Prototype_Part_main::scene_figure_row(const scene_app* in, float s1, float s2, float, float t, float te) {
  scene_begin(0);
  // Eye and target share x = -t, so the view slides sideways without turning; at t = 10 both are
  // at x = -10.
  gluLookAt(-t, -2, 36, -t, -2, 0, 0, 1, 0);
  const scene_uniforms u{&shaders, 1};
  const float px = static_cast<float>(in->pointer_x);
  u.use();
  u.set("ttimebeat", te);
  u.set("ttime", t);
  u.set("_dat_x", px);
  u.set("Slider0", s1);
  u.set("Slider1", s2);
  glLineWidth(2);
  u.set("Active", 0);
  glColor3f(0.4f, 0, 0.2f);
  glBegin(GL_QUADS);
  glVertex3f(-100, -2, -1);
  glVertex3f(100, -2, -1);
  glVertex3f(100, -20, -1);
  glVertex3f(-100, -20, -1);
  glEnd();
  u.set("Active", 1);
  u.use();
  u.set("ttimebeat", te);
  u.set("Slider0", s1);
  u.set("Slider1", s2);

  // Subtracting t keeps this row level with the camera: its six figures stay at offsets -6 to 4
  // from the eye's x.
  for (int k = -3; k <= 2; ++k) {
    glColor3f(0, 0, 0);
    glPushMatrix();
    glTranslatef(static_cast<float>(2 * k) - t, 0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    u.set("_fft", 0);
    u.set("_dat_x", 0);
    u.set("PosY", px);
    u.set("ttime", static_cast<float>(t + 0.4 * k));
    // Neighbours are 10.1 frames apart, so they are not in step. At t = 6 the pace term is 42 * 85
    // / 60 = 59.5, giving frame 159.5 for k = 0 and 129.2 for k = -3.
    scene_figures_frame(this, scene_walk_frames(t) + 100 + 10.1 * k);
    glScalef(0.04f, -0.04f, 0.04f);
    glRotatef(-90, 0, 1, 0);
    glColor3f(0, 0, 1);
    scene_figure_draw(this);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    u.set("_dat_x", 1);
    glColor3f(0, 1, 0);
    scene_figure_draw(this);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
  }
  // Without t in the translation these twelve stay at x = -20 to 2, and the camera passes them.
  // The frame is set again because both rows draw the same figure objects.
  for (int k = -10; k <= 1; ++k) {
    glColor3f(0, 0, 0);
    glPushMatrix();
    glTranslatef(static_cast<float>(2 * k), 3, 20);
    u.set("_fft", 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    u.set("_dat_x", 0);
    u.set("PosY", px);
    u.set("ttime", static_cast<float>(t + 0.4 * k));
    scene_figures_frame(this, 6.4);
    glScalef(0.08f, -0.08f, 0.08f);
    glRotatef(-90, 0, 1, 0);
    glColor3f(0, 0, 0);
    scene_figure_draw(this);
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  scene_shader_off(&shaders);
}

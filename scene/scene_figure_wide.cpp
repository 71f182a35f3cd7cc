// Scene 4: mesh 6 through a wide lens, black with thick white lines; from 16 s on (16 itself
// included) a higher camera, a second copy of the mesh above and the figure climbing through.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "scene/scene_mesh_scenes.h"

void Prototype_Part_main::scene_figure_wide(const scene_app* in, float s1, float s2, float, float t, float te) {
  scene_begin(4);
  // Written as a negation so that a t that is not a number also takes the later branch, like 16
  // itself.
  const bool later = !(t < 16);
  if (!later)
    gluLookAt(10 * std::sin(0.1 * t), 2, 10 * std::cos(0.1 * t), 0, 0, 0, 0, -1, 0);
  else
    gluLookAt(15 * std::sin(0.1 - 0.05 * t), 10, 15 * std::cos(0.1 - 0.05 * t), 0, 1.2 * static_cast<float>(t - 16) - 2,
              0, 0, -1, 0);
  const scene_uniforms u{&shaders, 5};
  const float px = static_cast<float>(in->pointer_x);
  // Sets all its uniforms on each call, so the copies differ only in ttime and the caller's
  // matrix. It ends in fill mode, which the next copy's black pass relies on.
  auto mesh_copy = [&](float ttime) {
    u.use();
    u.set("ttimebeat", te);
    u.set("Slider0", s1);
    u.set("Slider1", s2);
    u.set("ttime", ttime);
    u.set("_dat_x", 0);
    u.set("PosY", px);
    u.set("fog", 0);
    u.set("beat2", scene_beat_sum);
    glColor3f(0, 0, 0);
    scene_mesh_draw(&mesh[6], -1);
    glLineWidth(5);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1, 1, 1);
    scene_mesh_draw(&mesh[6], -1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  };
  glPushMatrix();
  mesh_copy(t);
  glPopMatrix();
  if (later) {
    glPushMatrix();
    glTranslatef(0, 19.5f, 0);
    mesh_copy(t - 0.3f);
    glPopMatrix();
  }
  // Has to follow the mesh copies, because each of them sets _dat_x back to 0.
  u.set("_dat_x", 1);
  glScalef(0.155f, 0.155f, 0.155f);
  // Coming after the scale, this shift is shrunk by 0.155: the figure rises 0.775 units per unit
  // of t, from -8.525 at t = 16 through 0 at t = 27.
  glTranslatef(0, 5 * (t - 27), 0);
  glRotatef(-90, 0, 1, 0);
  // The earlier block draws no figure; the matrix changes above then have no effect, as
  // scene_begin resets the matrix for the next scene.
  if (later) {
    scene_figures_frame(this, scene_walk_frames(t));
    glColor3f(0, 0, 0);
    scene_figure_draw(this);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1, 1, 1);
    scene_figure_draw(this);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  scene_shader_off(&shaders);
}

// Scene 1: a top view of meshes 1, 2 and 8 in five time blocks (a turning mesh, a nested
// spiral, two rising towers, a turning downward spiral), black, then pink fills and white lines
// through slot 2. An instant between two blocks belongs to the later one.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "scene/scene_mesh_scenes.h"

namespace {
// One copy's uniforms on slot 2.
void copy_uniforms(const scene_uniforms& u, const scene_app* in, float s1, float s2, float t, float te,
                   float dat_x, float fog) {
  u.use();
  u.set("ttimebeat", te);
  u.set("Slider0", s1);
  u.set("Slider1", s2);
  u.set("ttime", t);
  u.set("_dat_x", dat_x);
  u.set("PosY", static_cast<float>(in->pointer_x));
  u.set("fog", fog);
}

// Black, then pink, then white lines of one group of mesh `m`.
void three_passes(const scene_uniforms& u, const scene_mesh* m, int32_t group, float width) {
  glColor3f(0, 0, 0);
  scene_mesh_draw(m, group);
  u.set("_dat_x", 1);
  glColor3f(1, 0.1f, 0.3f);
  scene_mesh_draw(m, group);
  glLineWidth(width);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(1, 1, 1);
  scene_mesh_draw(m, group);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
}  // namespace

void Prototype_Part_main::scene_figure_topview(const scene_app* in, float s1, float s2, float, float t, float te) {
  scene_begin(1);
  gluLookAt(0, 15, 0, 0, 0, 0, 1, 0, 0);
  if (t < 15) glRotatef(10 * t, 0, 1, 0);
  const scene_uniforms u{&shaders, 2};
  u.use();
  u.set("beat2", scene_beat_sum);
  u.set("ttimebeat", te);
  u.set("Slider0", s1);
  u.set("Slider1", s2);
  const double td = t;
  if (t < 15) {
    glScalef(2, 2, 2);
    glScalef(1.1f, 1.1f, 1.1f);
    glRotatef(45, 0, 1, 0);
    copy_uniforms(u, in, s1, s2, t, te, 0, 0);
    u.set("beat2", scene_beat_sum);
    glColor3f(0, 0, 0);
    scene_mesh_draw(&mesh[1], -1);
    u.set("_dat_x", 1);
    glColor3f(1, 0.1f, 0.3f);
    scene_mesh_draw(&mesh[1], -1);
    glScalef(1.2f, 1.2f, 1.2f);
    glLineWidth(2);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1, 1, 1);
    scene_mesh_draw(&mesh[1], -1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  } else if (t < 35) {
    glPushMatrix();
    glScalef(2, 2, 2);
    for (int k = 0; k <= 4; ++k) {
      glScalef(1.1f, 1.1f, 1.1f);
      glTranslatef(static_cast<float>(0.3 * std::sin(0.6 * td)), 0, static_cast<float>(0.3 * std::cos(0.78 * td)));
      glRotatef(45, 0, 1, 0);
      copy_uniforms(u, in, s1, s2, t, te, 0, static_cast<float>(k));
      glColor3f(0, 0, 0);
      scene_mesh_draw(&mesh[1], -1);
      u.set("_dat_x", 1);
      glColor3f(1, 1, 1);
      if (k == 4) {
        glScalef(2, 2, 2);
        scene_mesh_draw(&mesh[2], -1);
      }
      glLineWidth(2);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glColor3f(1, 1, 1);
      scene_mesh_draw(&mesh[1], -1);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    glPopMatrix();
  } else if (t < 53) {
    // Blocks C and D: one tower, restarting its climb at 44 s.
    const double start = t < 44 ? 35 : 44;
    glTranslatef(0, static_cast<float>(1.3 * (td - start)), 0);
    glScalef(2, 2, 2);
    for (int k = 0; k <= 21; ++k) {
      glPushMatrix();
      glTranslatef(0, 0.5f, 0);
      glRotatef(static_cast<float>(45.0 * k + 20.0 * td), 0, 1, 0);
      const float s = static_cast<float>(1 + 0.2 * k);
      glScalef(s, s, s);
      glRotatef(-90, 0, 1, 0);
      copy_uniforms(u, in, s1, s2, t, te, static_cast<float>(k), static_cast<float>(k));
      three_passes(u, &mesh[8], 2, 4);
      glPopMatrix();
    }
  } else if (t < 82) {
    glTranslatef(0, static_cast<float>(td - 48), 0);
    for (int k = 0; k <= 21; ++k) {
      glPushMatrix();
      glRotatef(static_cast<float>(45.0 * k - 30.0 * td), 0, 1, 0);
      glTranslatef(1, static_cast<float>(-2.0 * k), 0);
      glRotatef(-90, 0, 1, 0);
      copy_uniforms(u, in, s1, s2, t, te, static_cast<float>(k), static_cast<float>(k));
      three_passes(u, &mesh[8], 0, 4);
      glPopMatrix();
    }
  }
  scene_rand_state = 622;
  scene_shader_off(&shaders);
}

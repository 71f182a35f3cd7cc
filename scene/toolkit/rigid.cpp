// Drawing rigid scene objects with immediate mode.
#include "scene/toolkit/rigid.h"

#include <GL/glew.h>

// Draws a loader's triangles in immediate mode. The constructor copies the lists once, so points
// added to the loader later do not arrive, while the group pointers lead to the very objects the
// loader deletes. The three drawing methods set each group's material, skip faces that fail
// face_in_range and pass the rest to emit_face. draw uses the lights as they stand, draw_lit sets
// them anew for each face, and draw_faces leaves matrix and lighting to its caller.
rigid::rigid(std::string path) : loader(std::make_unique<objloader>(path)) {
  positions = loader->positions;
  normals = loader->normals;
  groups = loader->groups;
  tint = loader->tint;
  pivot = loader->pivot;
}

void rigid::compute_bounds() {
  scene_vec3f lo, hi;
  if (objloader_bounds(positions, lo, hi)) set_local_box(lo, hi);
}

void rigid::set_up_group(const face_group& g) const {
  glMaterialfv(GL_FRONT, GL_AMBIENT, g.ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, g.diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, g.specular);
  glMaterialfv(GL_FRONT, GL_EMISSION, g.emission);
  if (tint) glColor4f(1, 1, 1, g.alpha);
}

bool rigid::face_in_range(const obj_face& f) const {
  // One index serves both lists, so the shorter sets the limit: with 8 positions and 6 normals,
  // corner 7 is refused.
  const size_t n = positions.size() < normals.size() ? positions.size() : normals.size();
  for (int32_t v : f.v)
    if (v < 1 || static_cast<size_t>(v) > n) return false;
  return true;
}

void rigid::emit_face(const obj_face& f) const {
  for (int32_t v : f.v) {
    // GL gives a vertex the normal current when it is sent, so the normal goes first. The face
    // must have passed face_in_range, as nothing is checked here.
    glNormal3fv(&normals[static_cast<size_t>(v) - 1].x);
    glVertex3fv(&positions[static_cast<size_t>(v) - 1].x);
  }
}

void rigid::draw() {
  glPushMatrix();
  // These corners are in world coordinates, so they are drawn before the object's transform is
  // multiplied in.
  if (draw_box) draw_world_box();
  glMultMatrixf(transform.m);
  glEnable(GL_LIGHTING);
  if (visible) {
    glBegin(GL_TRIANGLES);
    for (const face_group* g : groups) {
      set_up_group(*g);
      for (const obj_face& f : g->faces)
        if (face_in_range(f)) emit_face(f);
    }
    glEnd();
  }
  glDisable(GL_LIGHTING);
  if (draw_box) {
    draw_local_box();
    const scene_vec3f p = pivot;
    glBegin(GL_LINES);
    glColor3f(0.2f, 0.3f, 1.0f);
    const scene_vec3f arms[3] = {{0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}};
    for (const scene_vec3f& a : arms) {
      const scene_vec3f from = p + a, to = p - a;
      glVertex3f(from.x, from.y, from.z);
      glVertex3f(to.x, to.y, to.z);
    }
    glEnd();
  }
  glPopMatrix();
}

void rigid::draw_lit(std::vector<light*> lights) {
  glPushMatrix();
  glEnable(GL_LIGHTING);
  for (const face_group* g : groups) {
    set_up_group(*g);
    for (const obj_face& f : g->faces) {
      if (!face_in_range(f)) continue;
      // Repeats on the CPU the transform and scale given to GL below, to find where the corner
      // lands for the fall-off.
      scene_mat4 m = transform;
      m.scale_diagonal(6.5f, 7.5f, 6.5f);
      const scene_vec3f& c = positions[static_cast<size_t>(f.v[0]) - 1];
      // Lights cannot be changed between glBegin and glEnd, hence one pair per face. Setting them
      // before glMultMatrixf keeps the object's transform off their positions.
      for (light* l : lights) l->apply_at(m.transform_point(c.x, c.y, c.z));
      glPushMatrix();
      glMultMatrixf(transform.m);
      glScalef(6.5f, 7.5f, 6.5f);
      glBegin(GL_TRIANGLES);
      emit_face(f);
      glEnd();
      glPopMatrix();
    }
  }
  glDisable(GL_LIGHTING);
  glPopMatrix();
}

void rigid::draw_faces() {
  glBegin(GL_TRIANGLES);
  for (const face_group* g : groups) {
    set_up_group(*g);
    for (const obj_face& f : g->faces)
      if (face_in_range(f)) emit_face(f);
  }
  glEnd();
}

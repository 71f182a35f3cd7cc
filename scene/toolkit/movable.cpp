// Scene object placement and boxes.
#include "scene/toolkit/movable.h"

#include <GL/glew.h>

// Keeps boxes as eight corners in one fixed order, which the world update and the edge drawing
// share. set_local_box stores the box in object space, update_world_box carries its corners
// through world_matrix and fits a new axis-aligned box, and the two draw methods hand either set
// to box_edges. The local box and world_matrix must be set before update_world_box, and that must
// run before draw_world_box.
void movable_box_corners(const scene_vec3f& lo, const scene_vec3f& hi, scene_vec3f c[8]) {
  c[0] = {lo.x, lo.y, lo.z}, c[1] = {lo.x, lo.y, hi.z}, c[2] = {lo.x, hi.y, hi.z}, c[3] = {lo.x, hi.y, lo.z};
  c[4] = {hi.x, lo.y, lo.z}, c[5] = {hi.x, lo.y, hi.z}, c[6] = {hi.x, hi.y, hi.z}, c[7] = {hi.x, hi.y, lo.z};
}

movable::movable() {
  transform.set_identity();
  transform[10] = -1.0f;
}

void movable::set_local_box(const scene_vec3f& lo, const scene_vec3f& hi) {
  local_centre = (lo + hi) / 2.0f;
  local_half_size = hi - local_centre;
  movable_box_corners(lo, hi, local_corners);
}

// Starts from the local corners each time, so repeated calls do not make the box grow. A turned
// object gets the box around its turned local box, which can be larger than its geometry needs.
void movable::update_world_box() {
  world_centre_prev = world_centre;
  const scene_vec3f first = world_matrix.transform_point(local_corners[0].x, local_corners[0].y, local_corners[0].z);
  scene_vec3f lo = first, hi = first;
  for (const scene_vec3f& c : local_corners) {
    const scene_vec3f p = world_matrix.transform_point(c.x, c.y, c.z);
    if (p.x > hi.x) hi.x = p.x;
    if (p.x < lo.x) lo.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
    if (p.z < lo.z) lo.z = p.z;
  }
  world_centre = (lo + hi) / 2.0f;
  world_half_size = hi - world_centre;
  movable_box_corners(lo, hi, world_corners);
}

namespace {
// The twelve edges: four along x, then the loops of the faces at x0 and x1.
void box_edges(const scene_vec3f c[8]) {
  for (int i = 0; i < 4; ++i) {
    glBegin(GL_LINES);
    glVertex3f(c[i].x, c[i].y, c[i].z);
    glVertex3f(c[i + 4].x, c[i + 4].y, c[i + 4].z);
    glEnd();
  }
  // Successive corners of a face differ in one coordinate, so a loop over 0 to 3 or 4 to 7 follows
  // the edges without a diagonal.
  for (int base : {0, 4}) {
    glBegin(GL_LINE_LOOP);
    for (int i = base; i < base + 4; ++i) glVertex3f(c[i].x, c[i].y, c[i].z);
    glEnd();
  }
}
}  // namespace

void movable::draw_world_box() {
  glPushMatrix();
  glDisable(GL_LIGHTING);
  if (selected)
    glColor3f(0.7f, 0.3f, 0.4f);
  else
    glColor3f(0.4f, 0.3f, 0.7f);
  box_edges(world_corners);
  glEnable(GL_LIGHTING);
  glPopMatrix();
}

void movable::draw_local_box() {
  glDisable(GL_LIGHTING);
  if (selected)
    glColor3f(0.9f, 0.3f, 0.2f);
  else
    glColor3f(0.2f, 0.4f, 0.2f);
  box_edges(local_corners);
  glEnable(GL_LIGHTING);
}

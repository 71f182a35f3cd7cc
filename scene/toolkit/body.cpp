// Playing and drawing an animated figure.
#include "scene/toolkit/body.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/num.h"
#include "scene/toolkit/scene_mesh.h"

namespace {
// One placement step before a part is drawn: a translation, or a uniform scale when is_scale.
struct part_step {
  bool is_scale;
  float x, y, z;
};
struct part_row {
  const char* name;
  int32_t group;
  // Only this many entries of step are applied, so a step added to a row also needs its count
  // raised.
  int steps;
  part_step step[3];
};

constexpr part_step T(float x, float y, float z) { return {false, x, y, z}; }
constexpr part_step S(float s) { return {true, s, s, s}; }

// Rows for draw mode 1, looked up by joint name. The caller has already scaled by 44.16 and
// flipped y, so the head's -0.18 moves its part by about +7.95 along the joint's y axis.
const part_row layout1[] = {
    {"head", 18, 1, {T(0, -0.18f, 0)}},
    {"neck", 17, 1, {T(0, -0.08f, 0)}},
    {"chest", 16, 2, {T(0, -0.23f, 0.049f), S(1.09f)}},
    {"abdomen", 6, 2, {T(0, 0.035f, -0.03f), S(1.04f)}},
    {"rThigh", 4, 0, {}},
    {"rCollar", 14, 1, {T(-0.07f, -0.053f, 0)}},
    {"lCollar", 15, 1, {T(0.07f, -0.053f, 0)}},
    {"lShldr", 12, 2, {T(0.119f, -0.06f, 0), S(1.1f)}},
    {"rShldr", 13, 2, {T(-0.1f, -0.06f, 0), S(1.1f)}},
    {"rForeArm", 10, 2, {T(-0.1f, -0.06f, -0.02f), S(1.1f)}},
    {"lForeArm", 11, 2, {T(0.154f, -0.06f, -0.02f), S(1.1f)}},
    {"lHand", 9, 2, {T(0.14f, -0.07f, 0), S(1.1f)}},
    {"rHand", 8, 2, {T(-0.14f, -0.07f, 0), S(1.1f)}},
    {"lThigh", 5, 1, {T(0, 0, 0.046f)}},
    {"rShin", 3, 1, {T(-0.032f, 0.031f, -0.058f)}},
    {"lShin", 3, 1, {T(0.032f, 0.021f, 0.033f)}},
    {"lFoot", 1, 1, {T(0.042f, 0.05f, 0.14f)}},
    {"rFoot", 0, 1, {T(-0.042f, 0.05f, 0.02f)}},
};

// Rows for draw mode 2, where y is not flipped. Translations in a row add up: the head's two make
// (0.0105, -0.563, -0.04). A row with no steps draws its group right at the joint.
const part_row layout2[] = {
    {"head", 0, 2, {T(0, 0.05f, 0), T(0.0105f, -0.613f, -0.04f)}},
    {"neck", 1, 2, {T(0, 0.05f, 0), T(0.0175f, -0.499f, -0.02f)}},
    {"chest", 2, 1, {T(0, -0.221f, 0)}},
    {"hip", 11, 1, {T(0, -0.091f, -0.04f)}},
    {"abdomen", 12, 3, {T(0, -0.107f, -0.08f), T(0, 0.046f, 0.02f), S(0.9f)}},
    {"lCollar", 4, 2, {T(-0.0765f, -0.45f, -0.02f), S(1.05f)}},
    {"lShldr", 6, 2, {T(-0.149f, -0.357f, -0.04f), T(0.045f, 0.015f, 0)}},
    {"lForeArm", 8, 2, {T(-0.401f, -0.364f, -0.06f), T(0.045f, 0.015f, 0)}},
    {"lHand", 10, 2, {T(-0.69f, -0.37f, -0.06f), T(0.045f, 0.015f, 0)}},
    {"rCollar", 3, 3, {T(0.05f, 0.014f, 0), T(-0.01125f, -0.45f, -0.02f), S(1.05f)}},
    {"rShldr", 5, 1, {T(0.117f, -0.314f, -0.02f)}},
    {"rForeArm", 7, 1, {T(0.385f, -0.314f, -0.06f)}},
    {"rHand", 9, 1, {T(0.647f, -0.32f, -0.06f)}},
    {"lThigh", 14, 2, {T(-0.02275f, -0.07f, -0.04f), T(0, 0, 0.06f)}},
    {"lShin", 16, 0, {}},
    {"lFoot", 18, 0, {}},
    {"rThigh", 13, 2, {T(0.07f, -0.116667f, -0.02f), T(0, 0, 0.04f)}},
    {"rShin", 15, 0, {}},
    {"rFoot", 17, 1, {T(-0.0245f, -0.0536667f, 5.55112e-17f)}},
};

// Scans for an exact name match; null means the joint has no part in this layout, and the caller
// then draws nothing for it.
const part_row* find_row(const part_row* rows, size_t n, const std::string& name) {
  for (size_t i = 0; i < n; ++i)
    if (name == rows[i].name) return &rows[i];
  return nullptr;
}

// Each step works in the space left by the ones before it, so a translation listed ahead of a
// scale is not scaled by it. The matrix is left changed, so callers push before and pop after.
void place_and_draw(const part_row& r, scene_mesh* parts) {
  for (int i = 0; i < r.steps; ++i) {
    const part_step& s = r.step[i];
    if (s.is_scale)
      glScalef(s.x, s.y, s.z);
    else
      glTranslatef(s.x, s.y, s.z);
  }
  scene_mesh_draw(parts, r.group);
}

}  // namespace

body::body(std::string bvh_file) : motion(std::make_unique<bvh_motion>(bvh_file)) {
  // draw_joint takes the back of this stack as the parent matrix, so an identity stays at the
  // bottom for the root.
  matrix_stack.emplace_back().set_identity();
  // Frames are taken modulo the motion's frame count, which must not be zero.
  if (!motion->root || motion->root->frames.size() < 2) {
    std::printf("File \"%s\" refused: no motion frames.\n", bvh_file.c_str());
    std::fflush(stdout);
    throw fileNotFound();
  }
}

// Entry 0 of a frame list is the rest matrix, so playing starts at 1: with three motion frames the
// list has four entries and frame runs 1, 2, 3, 1.
void body::update() {
  frame += 1.0f;
  if (frame >= static_cast<float>(motion->root->frames.size())) frame = 1.0f;
}

void body::draw(scene_mesh* parts_, double a, double b, double spread) {
  parts = parts_;
  glPushMatrix();
  if (draw_box) draw_world_box();
  draw_joint(motion->root.get(), a, b, spread);
  glPopMatrix();
}

scene_mat4 body::joint_matrix(const bvh_joint* j, const scene_mat4& p) const {
  const uint32_t n = static_cast<uint32_t>(motion->root->frames.size() - 1);
  // With three motion frames n is 3, and a frame of 2.25 gives k = 2 and k2 = 0: a blend of
  // entries 3 and 1, a quarter of the way, so the end of the motion runs into its start. The
  // constructor has made sure n is not zero.
  const uint32_t k = static_cast<uint32_t>(num_trunc_i32(frame)) % n;
  const uint32_t k2 = static_cast<uint32_t>(num_trunc_i32(static_cast<double>(frame + 1.0f))) % n;
  // Joints read at the root's count; a shorter list (never after a load) repeats its last entry.
  auto entry = [&](uint32_t e) -> const scene_mat4& {
    return j->frames[e < j->frames.size() ? e : j->frames.size() - 1];
  };
  auto at = [&](uint32_t e) {
    // The rest offset under the parent comes first, then the motion frame's translation from
    // elements 12 to 14, then the frame itself through rotate_by.
    scene_mat4 m = p * j->frames[0];
    const scene_mat4& f = entry(e + 1);
    m.translate(f[12], f[13], f[14]);
    m.rotate_by(f);
    return m;
  };
  const scene_mat4 ma = at(k), mb = at(k2);
  const float t = frame - static_cast<float>(num_trunc_i32(frame));
  return ma + (mb - ma) * t;
}

void body::draw_joint(const bvh_joint* j, double a, double b, double spread) {
  const scene_mat4 m = joint_matrix(j, matrix_stack.back());
  matrix_stack.push_back(m);
  for (const auto& child : j->children) {
    draw_bone(j, child.get(), m, spread);
    // A child without children is an end point: the line to it needs only the matrix of j, so no
    // recursion follows.
    if (!child->children.empty()) draw_joint(child.get(), a, b, spread);
  }
  matrix_stack.pop_back();
}

void body::draw_bone(const bvh_joint* j, const bvh_joint* c, const scene_mat4& m, double spread) {
  if (draw_mode == 0) {
    // Lines are placed with the joint's matrix, as the part layouts are.
    glPushMatrix();
    glMultMatrixf(m.m);
    if (!c->children.empty())
      glColor3f(1.0f, 0.1f, 0.1f);
    else
      glColor3f(0.9f, 0.5f, 0.0f);
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(c->offset[0], c->offset[1], c->offset[2]);
    glEnd();
    glPopMatrix();
  } else if (draw_mode == 1) {
    static const float ambient[4] = {0.9f, 0.6f, 0.3f, 1.0f}, diffuse[4] = {0.8f, 0.7f, 0.5f, 1.0f},
                       specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glPushMatrix();
    glMultMatrixf(m.m);
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glScalef(44.16f, 44.16f, 44.16f);
    // Mirroring y also reverses the winding of the triangles, which matters if face culling is on.
    glScalef(1, -1, 1);
    glPushMatrix();
    if (const part_row* r = find_row(layout1, std::size(layout1), j->name)) {
      if (j->name == "head" && head_drop == 1) glTranslatef(0, -0.1f, 0);
      place_and_draw(*r, parts);
    }
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glPopMatrix();
  } else if (draw_mode == 2) {
    glPushMatrix();
    const float sp = static_cast<float>(spread);
    const std::string& n = j->name;
    // The shift comes before the joint's matrix, so it runs along the figure's x axis and not the
    // joint's turned one. At spread 2 the left parts move by 1, rShldr and rForeArm by -1.
    if (n == "lCollar" || n == "lShldr" || n == "lForeArm")
      glTranslatef(sp - 1, 0, 0);
    else if (n == "rCollar")
      glTranslatef(3 - sp, 0, 0);
    else if (n == "rShldr" || n == "rForeArm")
      glTranslatef(1 - sp, 0, 0);
    glMultMatrixf(m.m);
    glScalef(46, 46, 46);
    if (const part_row* r = find_row(layout2, std::size(layout2), j->name)) place_and_draw(*r, parts);
    glDisable(GL_LIGHTING);
    glPopMatrix();
  }
}

// Scene objects: placement and boxes of movable, the fall-off and GL state of light.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/cfg.h"
#include "core/mem.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/toolkit/light.h"
#include "scene/toolkit/movable.h"
#include "tests/scene/scene_gl_fixture.h"

namespace {
void expect_point(const scene_vec3f& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

// Gives the tests a way to call set_local_box with corners of their choice.
struct box_object : movable {
  void set_box(scene_vec3f lo, scene_vec3f hi) { set_local_box(lo, hi); }
};

class SceneGl : public SceneGlTest {
 protected:
};

// The -9 values are markers: a failed glGetLightfv writes nothing, so they stay in v and the
// comparisons fail instead of reading stray memory.
void expect_light(GLenum l, GLenum what, float r, float g, float b, float a) {
  float v[4] = {-9, -9, -9, -9};
  glGetLightfv(l, what, v);
  EXPECT_FLOAT_EQ(v[0], r);
  EXPECT_FLOAT_EQ(v[1], g);
  EXPECT_FLOAT_EQ(v[2], b);
  EXPECT_FLOAT_EQ(v[3], a);
}
}  // namespace

TEST(SceneMovable, ConstructionMirrorsZAndBoxesFollowTheWorldMatrix) {
  box_object o;
  // Indices 0, 5, 10 and 15 are the diagonal; 10 scales z, so -1 there is the mirror.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(o.transform[i], i == 10 ? -1.0f : (i % 5 == 0 ? 1.0f : 0.0f)) << i;
  EXPECT_TRUE(o.world_matrix == scene_mat4{});
  EXPECT_EQ(o.spare_flag_a, 1);

  o.set_box({0, 0, 0}, {1, 2, 3});
  // Corners 0 to 3 have the low x and 4 to 7 the high x; corner 0 is the low point and corner 6
  // the high one. The checks below use these two as the ends of the box.
  const float corners[8][3] = {{0, 0, 0}, {0, 0, 3}, {0, 2, 3}, {0, 2, 0}, {1, 0, 0}, {1, 0, 3}, {1, 2, 3}, {1, 2, 0}};
  for (int i = 0; i < 8; ++i) expect_point(o.local_corners[i], corners[i][0], corners[i][1], corners[i][2]);
  expect_point(o.local_centre, 0.5f, 1, 1.5f);
  expect_point(o.local_half_size, 0.5f, 1, 1.5f);

  // A centre that the box could not produce shows that the update saves the old centre before it
  // computes the new one.
  o.world_centre = {4, 4, 4};
  o.update_world_box();  // zero world matrix: collapsed at the origin
  expect_point(o.world_centre_prev, 4, 4, 4);
  for (const scene_vec3f& c : o.world_corners) expect_point(c, 0, 0, 0);

  o.world_matrix.set_identity();
  o.world_matrix.translate(10, 20, 30);
  o.update_world_box();
  expect_point(o.world_corners[0], 10, 20, 30);
  expect_point(o.world_corners[6], 11, 22, 33);
  expect_point(o.world_centre, 10.5f, 21, 31.5f);
  expect_point(o.world_half_size, 0.5f, 1, 1.5f);

  // A quarter turn about z: columns (0, 1, 0), (-1, 0, 0), (0, 0, 1).
  o.world_matrix.set_zero();
  // Column-major, so x' = -y and y' = x. The local high corner (1, 2, 3) turns to (-2, 1, 3), yet
  // corner 0 is expected at (-2, 0, 0) and corner 6 at (0, 1, 3): the world corners are sorted
  // again into low and high along the world axes, not kept in their turned order.
  o.world_matrix[1] = 1, o.world_matrix[4] = -1, o.world_matrix[10] = 1, o.world_matrix[15] = 1;
  o.update_world_box();
  expect_point(o.world_corners[0], -2, 0, 0);
  expect_point(o.world_corners[6], 0, 1, 3);
}

TEST(SceneLight, FalloffOverTheSquaredDistance) {
  light l(0, GL_LIGHT0 + 8, 10, 2, 1);  // no GL light: nothing is sent anywhere
  EXPECT_EQ(l.far_sq, 100.0f);
  EXPECT_EQ(l.near_sq, 4.0f);
  l.transform.translate(1, 1, 1);  // z is mirrored: the light stands at (1, 1, -1)
  const struct {
    scene_vec3f p;
    float k;
  } cases[] = {{{1, 1, -1}, 1}, {{2, 1, -1}, 1}, {{7, 1, -1}, 2.0f / 3}, {{11, 1, -1}, 0}, {{1, 1, -12}, 0}};
  // The third point is 6 away, so its square is 36 and the result is (100 - 36) / (100 - 4) = 2/3.
  // At distance 1, inside the near range, the factor stays 1; at 10 and 11 it is 0.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(l.falloff(c.p), c.k) << c.p.x << " " << c.p.z;
  light half(0, GL_LIGHT0 + 8, 10, 2, 0.5f);
  EXPECT_FLOAT_EQ(half.falloff({1, 0, 0}), 0.5f);
  // With a far range of 0 neither the distance nor the 0.25 counts, and the result is 1.
  light off(0, GL_LIGHT0 + 8, 0, 0, 0.25f);
  EXPECT_FLOAT_EQ(off.falloff({100, 0, 0}), 1.0f);
}

TEST_F(SceneGl, LightsSetTheirFixedFunctionLight) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  // GL transforms a light position by the modelview matrix current when it is set, and returns the
  // transformed one. Identity keeps the positions read back equal to the world ones.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  {
    light l(0, GL_LIGHT2, 10, 2, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    expect_light(GL_LIGHT2, GL_POSITION, 0, 0, 0, 1);
    expect_light(GL_LIGHT2, GL_DIFFUSE, 0.5f, 0.5f, 0.5f, 1);
    l.transform.translate(3, 0, 0);
    // The factor is 2/3 as in the fall-off test. It scales the diffuse colour, while ambient stays
    // at 0.2.
    l.apply_at({9, 0, 0});  // distance 6
    expect_light(GL_LIGHT2, GL_POSITION, 3, 0, 0, 1);
    expect_light(GL_LIGHT2, GL_AMBIENT, 0.2f, 0.2f, 0.2f, 1);
    expect_light(GL_LIGHT2, GL_DIFFUSE, 0.5f * 2 / 3, 0.5f * 2 / 3, 0.5f * 2 / 3, 1);
    // Distance 10 is exactly the far range, so the colour drops to 0 but alpha stays 1.
    l.apply_at({13, 0, 0});
    expect_light(GL_LIGHT2, GL_SPECULAR, 0, 0, 0, 1);
    // Lighting is switched on first so that the check can see draw turn it off. Draw also brings
    // back the full specular colour that the last apply_at had set to 0.
    glEnable(GL_LIGHTING);
    l.draw();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    expect_light(GL_LIGHT2, GL_SPECULAR, 0.3f, 0.3f, 0.3f, 1);
  }
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));

  // Past the eighth light nothing changes, however it is driven.
  float before[8][4];
  for (int i = 0; i < 8; ++i) glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, before[i]);
  {
    light none(0, GL_LIGHT0 + 8, 0, 0, 0.5f);
    none.draw();
    none.apply_at({0, 0, 0});
  }
  glGetError();
  for (int i = 0; i < 8; ++i) {
    expect_light(GL_LIGHT0 + i, GL_DIFFUSE, before[i][0], before[i][1], before[i][2], before[i][3]);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
  }
}

TEST_F(SceneGl, BoxDrawingsLeaveLightingOn) {
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  box_object o;
  o.set_box({0, 0, 0}, {1, 1, 1});
  o.update_world_box();
  GLint depth = 0, after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  // Switched off before each drawing, so that finding it on afterwards can only be the drawing's
  // doing.
  glDisable(GL_LIGHTING);
  o.draw_world_box();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  glDisable(GL_LIGHTING);
  o.selected = true;
  o.draw_local_box();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  // An equal depth means that each matrix pushed by the drawings was popped again.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

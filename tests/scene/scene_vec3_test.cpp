// The toolkit's state-carrying vector and row-major matrix.
#include "scene/toolkit/scene_vec3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The default tolerance of 0 asks for exact values; the state is compared exactly in either case.
void expect_vec(const scene_vec3& v, int32_t state, float x, float y, float z, float tol = 0) {
  EXPECT_EQ(v.state, state);
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}
}  // namespace

TEST(SceneVec3, UnsetOperandsGiveASetZero) {
  const scene_vec3 unset{}, a{1, 1, 2, 3}, b{2, 4, 5, 6};
  // Non-zero contents show that an unset operand makes the call write a zero vector and not just
  // return.
  scene_vec3 out{2, 9, 9, 9};
  expect_vec(scene_vec3_add(unset, a, out), 1, 0, 0, 0);
  expect_vec(scene_vec3_sub(a, unset, out), 1, 0, 0, 0);
  expect_vec(scene_vec3_cross(unset, unset, out), 1, 0, 0, 0);
  const float three = 3;
  expect_vec(scene_vec3_scale(unset, &three, out), 1, 0, 0, 0);
  // b carries state 2, but a sum is not normalised, so the result has state 1.
  expect_vec(scene_vec3_add(a, b, out), 1, 5, 7, 9);
  expect_vec(scene_vec3_sub(a, b, out), 1, -3, -3, -3);
  expect_vec(scene_vec3_cross(a, b, out), 1, 2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4);
}

TEST(SceneVec3, NormaliseFollowsTheState) {
  scene_vec3 v{1, 3, 0, 4};
  expect_vec(v.normalize(), 2, 0.6f, 0, 0.8f, 1e-6f);
  // A zero vector has no direction: it stays zero without a division by its length, yet is marked
  // normalised.
  scene_vec3 zero{1, 0, 0, 0};
  expect_vec(zero.normalize(), 2, 0, 0, 0);
  // State 0 turns normalising into a no-op, even with usable coordinates.
  scene_vec3 unset{0, 3, 0, 4};
  expect_vec(unset.normalize(), 0, 3, 0, 4);
  // Scaling a normalised vector keeps state 2, so a later normalise leaves it.
  const float three = 3;
  scene_vec3 s;
  scene_vec3_scale(v, &three, s);
  // The result has length 3, not 1, because state 2 is trusted and the length is not computed
  // again.
  expect_vec(s.normalize(), 2, 1.8f, 0, 2.4f, 1e-6f);
}

TEST(SceneVec3, EulerRotation) {
  const double zero = 0, quarter = M_PI / 2;
  scene_vec3 v{2, 1, 0, 0};
  // A quarter turn about z takes x to y, and the state drops from 2 to 1.
  scene_vec3_rotate_euler(v, &zero, &zero, &quarter);
  expect_vec(v, 1, 0, 1, 0, 1e-6f);
  scene_vec3 w{0, 0, 1, 0};  // unset: turned all the same, state 1
  scene_vec3_rotate_euler(w, &quarter, &zero, &zero);
  expect_vec(w, 1, 0, 0, 1, 1e-6f);
  // The untouched elements of set_euler keep what they held.
  scene_rowmat4 m;
  // The filler value reveals which elements are written. The fourth row and column keep it, so a
  // caller that needs a full matrix must set them first.
  for (float& e : m.m) e = 7;
  m.set_euler(0.1f, 0.2f, 0.3f);
  for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m.m[i], 7.0f) << i;
}

TEST(SceneRowMat4, InverseTransposeProduct) {
  scene_rowmat4 d, out;
  d.set_identity();
  d.m[0] = 2, d.m[5] = 4, d.m[10] = 8;
  scene_rowmat4_inverse3(d, out);
  const float want[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out.m[i], want[i]) << i;
  scene_rowmat4 tiny;
  tiny.set_identity();
  // The determinant is only 5e-9, which counts as singular, so the result is the identity and not
  // a huge inverse.
  tiny.m[0] = 5e-9f;
  scene_rowmat4_inverse3(tiny, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  scene_rowmat4 a, t, p;
  for (int i = 0; i < 16; ++i) a.m[i] = float(i + 1);
  t = a;
  // Chaining works only if transpose changes the matrix in place and returns a reference to it; a
  // returned copy would leave t turned once.
  t.transpose().transpose();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.m[i], a.m[i]);
  t.transpose();
  EXPECT_EQ(t.m[1], a.m[4]);
  scene_rowmat4 id;
  id.set_identity();
  scene_rowmat4_multiply(a, id, p);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.m[i], a.m[i]);
  const float two = 2;
  // Doubling and adding a matrix to itself must agree, which checks the two functions against each
  // other.
  scene_rowmat4_scale(a, &two, p);
  scene_rowmat4_add(a, a, t);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.m[i], t.m[i]);
}

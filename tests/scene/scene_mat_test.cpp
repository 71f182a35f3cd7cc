// The scene objects' maths: layouts, product order, rotation sense and the whole-degree angles.
#include "scene/toolkit/scene_mat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
void expect_point(const scene_vec3f& p, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}
// A default scene_mat4 holds sixteen zeros, so a test that needs a working matrix sets the
// identity first.
scene_mat4 identity() {
  scene_mat4 m;
  m.set_identity();
  return m;
}
}  // namespace

TEST(SceneMat4, WholeDegreeTurnsUseTheToolkitsPi) {
  scene_mat4 m = identity();
  m.rotate_y_deg(180);
  EXPECT_EQ(m[0], -1.0f);
  EXPECT_EQ(m[10], -1.0f);
  EXPECT_EQ(m[2], -3.4641022e-7f);
  EXPECT_EQ(m[8], 3.4641022e-7f);
  scene_mat4 q = identity();
  q.rotate_z_deg(90);
  // This cosine shows half the toolkit's pi lying 1.73e-7 above the true value; at 180 degrees the
  // error doubles to 3.46e-7. The float nearest to pi would give about -4.4e-8 here and fail.
  EXPECT_EQ(q[0], -1.7320511e-7f);
  EXPECT_EQ(q[4], 1.0f);
  EXPECT_EQ(q[1], -1.0f);
  // The 3 x 3 form turns the same way in its own positions.
  scene_mat3 n;
  n.set_identity();
  n.rotate_y_deg(180);
  EXPECT_EQ(n[0], -1.0f);
  EXPECT_EQ(n[2], -3.4641022e-7f);
  // Elements run column by column: column 2, row 0 is element 8 with four rows and element 6 with
  // three.
  EXPECT_EQ(n[6], 3.4641022e-7f);
}

TEST(SceneMat4, RotationsTurnByMinusTheAngleAndPostMultiply) {
  const float a = 0.7f;
  scene_mat4 x = identity();
  x.rotate_x(a);
  EXPECT_EQ(x[5], std::cos(a));
  EXPECT_EQ(x[10], std::cos(a));
  EXPECT_EQ(x[9], std::sin(a));
  EXPECT_EQ(x[6], -std::sin(a));
  expect_point(x.transform_point(0, 1, 0), 0, std::cos(a), -std::sin(a));

  scene_mat4 tr = identity();
  // Each call multiplies on the right, so the last acts on the point first: here the turn leaves
  // the origin alone, then the move takes it to (1, 0, 0).
  tr.translate(1, 0, 0).rotate_z(a);
  expect_point(tr.transform_point(0, 0, 0), 1, 0, 0);
  scene_mat4 rt = identity();
  rt.rotate_z(a).translate(1, 0, 0);
  expect_point(rt.transform_point(0, 0, 0), std::cos(a), -std::sin(a), 0);

  // Zero angles, the zero matrix and the identity product leave their matrix alone.
  scene_mat4 z;
  z.rotate_x(1).translate(1, 2, 3).rotate_y_deg(30);
  EXPECT_TRUE(z == scene_mat4{});
  scene_mat4 b = rt;
  b.rotate_x(0).rotate_y_deg(0).rotate_z(0);
  EXPECT_TRUE(b == rt);
  EXPECT_TRUE(identity() * rt == rt);
}

TEST(SceneMat4, ElementOperations) {
  scene_mat4 m = identity();
  // The marks in row 3 tell translate from a full matrix product, which would make m[15] 5 * 1 + 2
  // = 7; translate leaves it at 2.
  m[15] = 2;
  m[3] = 5;
  m.translate(1, 2, 3);
  EXPECT_EQ(m[15], 2.0f);
  expect_point(m.transform_point(1, 0, 0), 2, 2, 3);  // row 3 and w are not read

  scene_mat4 r = identity();
  r.rotate_z(0.5f);
  scene_mat4 s = r;
  s.scale_diagonal(2, 3, 4);
  // A true scale would also multiply the sines in elements 1 and 4; here only the diagonal
  // changes.
  for (int i = 0; i < 16; ++i) {
    const float want = i == 0 ? r[0] * 2 : i == 5 ? r[5] * 3 : i == 10 ? r[10] * 4 : r[i];
    EXPECT_EQ(s[i], want) << i;
  }

  scene_mat4 n = identity();
  n.rotate_x(0.3f);
  // rotate_by takes only the turn from n: this offset must not reach t, whose translation stays
  // (1, 2, 3).
  n.translate(7, 8, 9);
  scene_mat4 t = identity();
  t.translate(1, 2, 3);
  t.rotate_by(n);
  scene_mat4 want = identity();
  want.translate(1, 2, 3).rotate_x(0.3f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(t[i], want[i], 1e-7f) << i;

  scene_mat4 q;
  q.set_rotation(1, 2, 3, 4, 5, 6, 7, 8, 9);
  q[3] = 10;
  const float rot[16] = {1, 2, 3, 10, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], rot[i]) << i;

  EXPECT_EQ((q + scene_vec3f(1, 2, 3))[14], 3.0f);
  scene_mat3 three;
  three.set_identity();
  const scene_mat4 plus = q + three;
  EXPECT_EQ(plus[0], 2.0f);
  EXPECT_EQ(plus[5], 6.0f);
  EXPECT_EQ(plus[10], 10.0f);
  EXPECT_EQ(plus[3], 10.0f);
  EXPECT_EQ(((q * 2.0f) / 4.0f)[8], 3.5f);
  EXPECT_EQ((q + q - q)[9], 8.0f);

  // Equality compares float values, not bytes: -0 equals 0, and a matrix holding a NaN differs
  // even from itself.
  scene_mat4 pz, nz;
  nz[4] = -0.0f;
  EXPECT_TRUE(pz == nz);
  nz[4] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nz == nz);
}

TEST(SceneMat3, InverseAndElementOperations) {
  scene_mat3 m;
  const float v[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  for (int i = 0; i < 9; ++i) m[i] = v[i];
  const scene_mat3 p = m * m.inverse();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f) << i;
  EXPECT_TRUE(std::isinf(scene_mat3{}.inverse()[0]) || std::isnan(scene_mat3{}.inverse()[0]));
  scene_mat3 id;
  id.set_identity();
  EXPECT_TRUE(id * m == m);
  EXPECT_EQ(((m + m) * 0.5f - m / 1.0f)[2], 0.0f);
  scene_mat3 r;
  r.set_identity();
  r.rotate_x_deg(0);
  EXPECT_TRUE(r == id);
}

TEST(SceneVec3f, OperationsAndVertexNormal) {
  const scene_vec3f a(1, 2, 3), b(4, 5, 6);
  expect_point(a + b, 5, 7, 9, 0);
  expect_point(a - b, -3, -3, -3, 0);
  expect_point(b / 2, 2, 2.5f, 3, 0);
  expect_point(scene_vec3f_cross(a, b), -3, 6, -3, 0);
  EXPECT_EQ(scene_vec3f(3, 0, 4).length(), 5.0f);
  EXPECT_EQ(a.length_squared(), 14.0f);
  scene_vec3f n(-0.0f, -2, 1);
  // make_abs changes n itself as well as returning the result. The sign bit is tested because -0
  // compares equal to 0.
  const scene_vec3f c = n.make_abs();
  EXPECT_FALSE(std::signbit(n.x));
  expect_point(c, 0, 2, 1, 0);

  scene_vec3f_face f0, f1;
  // Vertex 1 fills two corners of f0 and one of f1, and each corner counts: 2 * (0, 0, 1) + (1, 0,
  // 0) = (1, 0, 2).
  f0.v[0] = 1, f0.v[1] = 1, f0.v[2] = 2, f0.normal = {0, 0, 1};
  f1.v[0] = 2, f1.v[1] = 3, f1.v[2] = 1, f1.normal = {1, 0, 0};
  const scene_vec3f_face* faces[2] = {&f0, &f1};
  const scene_vec3f vn = scene_vec3f_vertex_normal(1, 2, faces);  // (1, 0, 2) normalised
  expect_point(vn, 1 / std::sqrt(5.0f), 0, 2 / std::sqrt(5.0f));
  // Vertex 9 is in neither face, so the sum is zero and normalising it gives NaN.
  const scene_vec3f none = scene_vec3f_vertex_normal(9, 2, faces);
  EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y) && std::isnan(none.z));
}

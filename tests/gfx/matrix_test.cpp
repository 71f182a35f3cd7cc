// 4x4 matrices: products, rotations, translation, the fourth-column scale, the affine inverse
// (singular input keeps the old result) and plane transforms, against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "gfx/matrix.h"
#include "tests/test_support.h"

namespace {
mat4 of(std::initializer_list<float> v) {
  mat4 m{};
  int i = 0;
  for (float f : v) m.m[i++] = f;
  return m;
}
mat4 identity() {
  mat4 m;
  mat_identity(&m);
  return m;
}
void apply(const mat4& m, const float p[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m.m[r] * p[0] + m.m[4 + r] * p[1] + m.m[8 + r] * p[2] + m.m[12 + r];
}
void expect_exact(const mat4& got, const mat4& want) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << "element " << i;
}
void expect_near(const mat4& got, const mat4& want, float tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tol) << "element " << i;
}
}  // namespace

TEST(Matrix, MultiplyIsColumnMajorAndMayAlias) {
  const mat4 a = of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const mat4 b = of({17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32});
  // out[4c + r] = sum_k a[4k + r] b[4c + k]; e.g. element 0 = 1*17 + 5*18 + 9*19 + 13*20.
  const mat4 want = of({538, 612, 686, 760, 650, 740, 830, 920, 762, 868, 974, 1080, 874, 996,
                        1118, 1240});
  mat4 out;
  mat_multiply(&a, &b, &out);
  expect_exact(out, want);
  mat4 x = a;
  mat_multiply(&x, &b, &x);
  expect_exact(x, want);
  mat4 y = b;
  mat_multiply(&a, &y, &y);
  expect_exact(y, want);
  mat4 i = identity();
  mat_multiply(&a, &i, &out);
  expect_exact(out, a);
}

TEST(Matrix, RotationsAndTranslationPostMultiply) {
  struct rot_case {
    void (*fn)(mat4*, float);
    float in[3], want[3];
  };
  const float h = 1.57079632679f;  // pi / 2
  const rot_case cases[] = {
      {mat_rotate_z, {1, 0, 0}, {0, 1, 0}},   // x towards y
      {mat_rotate_x, {0, 1, 0}, {0, 0, 1}},   // y towards z
      {mat_rotate_y, {0, 0, 1}, {1, 0, 0}},   // z towards x
      {mat_rotate_y, {1, 0, 0}, {0, 0, -1}},
  };
  for (const rot_case& c : cases) {
    mat4 m = identity();
    c.fn(&m, h);
    float out[3];
    apply(m, c.in, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.want[k], 1e-6f);
  }
  // Translation after a rotation acts first: the origin goes to R (1, 0, 0) = (0, 0, -1).
  mat4 m = identity();
  mat_rotate_y(&m, h);
  mat_translate(&m, 1, 0, 0);
  EXPECT_NEAR(m.m[12], 0.0f, 1e-6f);
  EXPECT_EQ(m.m[13], 0.0f);
  EXPECT_NEAR(m.m[14], -1.0f, 1e-6f);
  // Translation composes: column 3 = x col0 + y col1 + z col2 + col3.
  mat4 t = of({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1});
  mat_translate(&t, 1, 2, 3);
  expect_exact(t, of({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 3, 7, 13, 1}));
}

TEST(Matrix, ScaleWScalesTheFourthColumnOnly) {
  mat4 m = identity();
  mat_scale_w(&m, 2);
  mat4 want = identity();
  want.m[15] = 2;
  expect_exact(m, want);
  m = identity();
  mat_translate(&m, 1, 2, 3);
  mat_scale_w(&m, 2);
  want.m[12] = 2;
  want.m[13] = 4;
  want.m[14] = 6;
  expect_exact(m, want);
}

TEST(Matrix, InverseOfHandWorkedMatrices) {
  struct inv_case {
    mat4 in, want;
  };
  const inv_case cases[] = {
      {identity(), identity()},
      // pure translation
      {of({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1}),
       of({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 4, -5, 1})},
      // scale (2, 4, 8) then translation (1, 2, 3)
      {of({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1}),
       of({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1})},
      // shear x += 2y with translation (3, 4, 5): inverse x -= 2y, translation (5, -4, -5)
      {of({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}),
       of({1, 0, 0, 0, -2, 1, 0, 0, 0, 0, 1, 0, 5, -4, -5, 1})},
      // quarter turn about z: the inverse is the transpose; the fourth row is ignored
      {of({0, 1, 0, 7, -1, 0, 0, 7, 0, 0, 1, 7, 0, 0, 0, 7}),
       of({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
  };
  for (const inv_case& c : cases) {
    mat4 out;
    ASSERT_EQ(mat_invert_affine(&c.in, &out), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i] + 0.0f, c.want.m[i] + 0.0f) << "element " << i;
  }
}

TEST(Matrix, RigidTimesInverseIsIdentity) {
  const float angles[][3] = {{0.3f, -1.2f, 2.5f}, {3.0f, 0.1f, -0.7f}, {-2.2f, 1.9f, 0.05f}};
  for (const auto& a : angles) {
    mat4 m = identity();
    mat_translate(&m, 10.5f, -3.25f, 7);
    mat_rotate_x(&m, a[0]);
    mat_rotate_y(&m, a[1]);
    mat_rotate_z(&m, a[2]);
    mat4 inv, prod;
    ASSERT_EQ(mat_invert_affine(&m, &inv), 1);
    mat_multiply(&m, &inv, &prod);
    expect_near(prod, identity(), 1e-5f);
  }
}

TEST(Matrix, SingularInverseKeepsTheOldResultAndLogs) {
  const mat4 zero_column = of({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  const mat4 flat = of({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1});  // dependent columns
  for (const mat4* s : {&zero_column, &flat}) {
    const int mark = log_count();
    mat4 out = of({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    const mat4 before = out;
    EXPECT_EQ(mat_invert_affine(s, &out), 0);
    expect_exact(out, before);
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{"invert_matrix: det = 0 !"});
  }
}

TEST(Matrix, TransformPlane) {
  struct plane_case {
    float in[4];
    mat4 m;
    float want[4];
  };
  mat4 tz = identity(), tx = identity(), ty = identity(), rz = of({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  mat_translate(&tz, 0, 0, 2);
  mat_translate(&tx, 3, 0, 0);
  mat_translate(&ty, 0, 1, 0);
  const plane_case cases[] = {
      {{0, 0, 1, -5}, tz, {0, 0, 1, -7}},    // z = 5 moves to z = 7 (point from c)
      {{1, 0, 0, 0}, tx, {1, 0, 0, -3}},     // d = 0: the origin is the point used
      {{0, 2, 0, -4}, ty, {0, 2, 0, -6}},    // point from b: (0, 2, 0) -> (0, 3, 0)
      {{2, 0, 0, -2}, rz, {0, 2, 0, -2}},    // x = 1 turned a quarter about z is y = 1
  };
  for (const plane_case& c : cases) {
    float out[4];
    mat_transform_plane(c.in, out, &c.m);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k] + 0.0f, c.want[k]) << k;
  }
}

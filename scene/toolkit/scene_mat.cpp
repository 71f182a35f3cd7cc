// The scene objects' float maths.
#include "scene/toolkit/scene_mat.h"

#include <cmath>
#include <cstring>

// Arithmetic for small float vectors and for column-major 4 x 4 and 3 x 3 matrices. The in-place
// matrix methods change the object and return it, so calls can be chained, while the free
// operators build a new value and leave their operands alone. Rotations fill an identity matrix
// with four sine and cosine elements and multiply it on from the right through operator*, so the
// last rotation in a chain acts on a point first. Divisors are not checked for zero.
float scene_vec3f::length() const { return std::sqrt(x * x + y * y + z * z); }

// Overwrites the vector itself; what comes back is a copy of the result.
scene_vec3f scene_vec3f::make_abs() {
  x = std::fabs(x), y = std::fabs(y), z = std::fabs(z);
  return *this;
}

scene_vec3f operator+(const scene_vec3f& a, const scene_vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
scene_vec3f operator-(const scene_vec3f& a, const scene_vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
scene_vec3f operator/(const scene_vec3f& a, float s) { return {a.x / s, a.y / s, a.z / s}; }

scene_vec3f scene_vec3f_cross(const scene_vec3f& a, const scene_vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

scene_vec3f scene_vec3f_vertex_normal(int32_t v, int32_t face_count, const scene_vec3f_face* const* faces) {
  scene_vec3f sum;
  for (int32_t f = 0; f < face_count; ++f)
    for (int k = 0; k < 3; ++k)
      if (faces[f]->v[k] == v) sum = sum + faces[f]->normal;
  // A sum of zero, from no matching face or from normals that cancel, makes this 0 / 0 and gives
  // NaN in each component.
  return sum / sum.length();
}

namespace {
// Whole degrees go through double with the toolkit's own value of pi; sine and cosine are rounded
// to float afterwards.
void deg_cos_sin(int32_t deg, float& c, float& s) {
  // The shortened pi leaves a small remainder: 90 degrees gives a cosine near -1.7e-7 instead of
  // 0, so do not test rotated axes for exact equality.
  const double rad = static_cast<double>(static_cast<float>(deg)) * 3.141593 / 180.0;
  c = static_cast<float>(std::cos(rad));
  s = static_cast<float>(std::sin(rad));
}

// R is the identity but for four elements: [ci0] = [ci1] = c, [si] = s, [ni] = -s.
scene_mat4& rotate4(scene_mat4& m, float c, float s, int ci0, int ci1, int si, int ni) {
  // For rotate_x the numbers 5, 10, 9, 6 give y' = c y + s z and z' = c z - s y, so 90 degrees
  // takes (0, 1, 0) to about (0, 0, -1).
  scene_mat4 r;
  r.set_identity();
  r[ci0] = c, r[ci1] = c, r[si] = s, r[ni] = -s;
  m = m * r;
  return m;
}

// Same construction as rotate4, but element 4c + r becomes 3c + r: the 5, 10, 9, 6 of rotate_x
// turn into 4, 8, 7, 5.
scene_mat3& rotate3(scene_mat3& m, int32_t deg, int ci0, int ci1, int si, int ni) {
  float c, s;
  deg_cos_sin(deg, c, s);
  scene_mat3 r;
  r.set_identity();
  r[ci0] = c, r[ci1] = c, r[si] = s, r[ni] = -s;
  m = m * r;
  return m;
}
}  // namespace

scene_mat4& scene_mat4::set_zero() {
  std::memset(m, 0, sizeof m);
  return *this;
}

scene_mat4& scene_mat4::set_identity() {
  set_zero();
  m[0] = m[5] = m[10] = m[15] = 1;
  return *this;
}

scene_mat4& scene_mat4::translate(float x, float y, float z) {
  // This is M x T written out for rows 0 to 2: the offset is taken through the existing axes
  // before it is added. With a diagonal of 2, translate(1, 0, 0) moves [12] by 2. Leaving out row
  // 3 is exact while [3], [7] and [11] are 0.
  for (int r = 0; r < 3; ++r) m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
  return *this;
}

scene_mat4& scene_mat4::scale_diagonal(float sx, float sy, float sz) {
  // Only the diagonal is multiplied. That equals a full scaling from the right while the other
  // elements of columns 0 to 2 are zero; after a rotation the two generally differ.
  m[0] *= sx, m[5] *= sy, m[10] *= sz;
  return *this;
}

scene_mat4& scene_mat4::rotate_x_deg(int32_t deg) {
  float c, s;
  deg_cos_sin(deg, c, s);
  return rotate4(*this, c, s, 5, 10, 9, 6);
}
scene_mat4& scene_mat4::rotate_y_deg(int32_t deg) {
  float c, s;
  deg_cos_sin(deg, c, s);
  return rotate4(*this, c, s, 0, 10, 2, 8);
}
scene_mat4& scene_mat4::rotate_z_deg(int32_t deg) {
  float c, s;
  deg_cos_sin(deg, c, s);
  return rotate4(*this, c, s, 0, 5, 4, 1);
}
scene_mat4& scene_mat4::rotate_x(float a) { return rotate4(*this, std::cos(a), std::sin(a), 5, 10, 9, 6); }
scene_mat4& scene_mat4::rotate_y(float a) { return rotate4(*this, std::cos(a), std::sin(a), 0, 10, 2, 8); }
scene_mat4& scene_mat4::rotate_z(float a) { return rotate4(*this, std::cos(a), std::sin(a), 0, 5, 4, 1); }

scene_mat4& scene_mat4::rotate_by(const scene_mat4& n) {
  // Results go into a copy because each new column needs all three old ones, and n may be this
  // same matrix.
  scene_mat4 out = *this;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) out[4 * c + r] = m[r] * n[4 * c] + m[4 + r] * n[4 * c + 1] + m[8 + r] * n[4 * c + 2];
  *this = out;
  return *this;
}

scene_mat4& scene_mat4::set_rotation(float a, float b, float c, float d, float e, float f, float g, float h,
                                     float i) {
  m[0] = a, m[1] = b, m[2] = c, m[4] = d, m[5] = e, m[6] = f, m[8] = g, m[9] = h, m[10] = i;
  return *this;
}

scene_vec3f scene_mat4::transform_point(float x, float y, float z) const {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

namespace {
template <class M, class F>
M elementwise(const M& a, F f) {
  M out;
  for (int i = 0; i < static_cast<int>(sizeof a.m / sizeof a.m[0]); ++i) out.m[i] = f(i);
  return out;
}
// The negated == makes NaN unequal to everything, itself included, while 0 and -0 count as equal.
// There is no tolerance.
template <class M>
bool all_equal(const M& a, const M& b) {
  for (int i = 0; i < static_cast<int>(sizeof a.m / sizeof a.m[0]); ++i)
    if (!(a.m[i] == b.m[i])) return false;
  return true;
}
}  // namespace

scene_mat4 operator+(const scene_mat4& a, const scene_mat4& b) { return elementwise(a, [&](int i) { return a[i] + b[i]; }); }
scene_mat4 operator-(const scene_mat4& a, const scene_mat4& b) { return elementwise(a, [&](int i) { return a[i] - b[i]; }); }
scene_mat4 operator*(const scene_mat4& a, float s) { return elementwise(a, [&](int i) { return a[i] * s; }); }
scene_mat4 operator/(const scene_mat4& a, float s) { return elementwise(a, [&](int i) { return a[i] / s; }); }
bool operator==(const scene_mat4& a, const scene_mat4& b) { return all_equal(a, b); }

scene_mat4 operator*(const scene_mat4& a, const scene_mat4& b) {
  scene_mat4 c;
  for (int col = 0; col < 4; ++col)
    for (int r = 0; r < 4; ++r)
      c[4 * col + r] = a[r] * b[4 * col] + a[4 + r] * b[4 * col + 1] + a[8 + r] * b[4 * col + 2] + a[12 + r] * b[4 * col + 3];
  return c;
}

scene_mat4 operator+(const scene_mat4& a, const scene_vec3f& v) {
  scene_mat4 out = a;
  // The vector goes straight onto the translation, unlike translate, which first takes it through
  // the matrix's axes.
  out[12] += v.x, out[13] += v.y, out[14] += v.z;
  return out;
}

scene_mat4 operator+(const scene_mat4& a, const scene_mat3& n) {
  scene_mat4 out = a;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[4 * c + r] += n[3 * c + r];
  return out;
}

scene_mat3& scene_mat3::set_zero() {
  std::memset(m, 0, sizeof m);
  return *this;
}
scene_mat3& scene_mat3::set_identity() {
  set_zero();
  m[0] = m[4] = m[8] = 1;
  return *this;
}
scene_mat3& scene_mat3::rotate_x_deg(int32_t deg) { return rotate3(*this, deg, 4, 8, 7, 5); }
scene_mat3& scene_mat3::rotate_y_deg(int32_t deg) { return rotate3(*this, deg, 0, 8, 2, 6); }
scene_mat3& scene_mat3::rotate_z_deg(int32_t deg) { return rotate3(*this, deg, 0, 4, 3, 1); }

scene_mat3 scene_mat3::inverse() const {
  auto e = [&](int r, int c) { return m[3 * c + r]; };
  // Expansion along row 0. For a diagonal of 2, 4, 5 it is 40, and element [0] of the inverse
  // becomes 20 / 40 = 0.5.
  const float det = e(0, 0) * (e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(2, 0) * e(1, 2)) +
                    e(0, 2) * (e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1));
  scene_mat3 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Cofactor of (c, r) lands at (r, c): the adjugate is the transposed cofactor matrix.
      const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
      // Taking the two other rows and columns in cyclic order brings the cofactor's sign along, so
      // no alternating factor is needed: r = 0, c = 1 gives e(2, 1) e(0, 2) - e(2, 2) e(0, 1),
      // already negated.
      out.m[3 * c + r] = (e(r0, c0) * e(r1, c1) - e(r0, c1) * e(r1, c0)) / det;
    }
  return out;
}

scene_mat3 operator+(const scene_mat3& a, const scene_mat3& b) { return elementwise(a, [&](int i) { return a[i] + b[i]; }); }
scene_mat3 operator-(const scene_mat3& a, const scene_mat3& b) { return elementwise(a, [&](int i) { return a[i] - b[i]; }); }
scene_mat3 operator*(const scene_mat3& a, float s) { return elementwise(a, [&](int i) { return a[i] * s; }); }
scene_mat3 operator/(const scene_mat3& a, float s) { return elementwise(a, [&](int i) { return a[i] / s; }); }
bool operator==(const scene_mat3& a, const scene_mat3& b) { return all_equal(a, b); }

scene_mat3 operator*(const scene_mat3& a, const scene_mat3& b) {
  scene_mat3 c;
  for (int col = 0; col < 3; ++col)
    for (int r = 0; r < 3; ++r) c[3 * col + r] = a[r] * b[3 * col] + a[3 + r] * b[3 * col + 1] + a[6 + r] * b[3 * col + 2];
  return c;
}

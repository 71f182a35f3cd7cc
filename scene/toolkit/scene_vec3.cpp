/*
 * Does the arithmetic for vectors that know whether they have been set, and for the row-major
 * matrices that turn them. Sums, differences and products of unset vectors yield a zero vector in
 * state 1 rather than passing the unset state on. A rotation builds a matrix from three angles,
 * applies its 3 x 3 block and replaces the vector. The vector operations build their result before
 * assigning it, so the output may be one of the inputs.
 */
#include "scene/toolkit/scene_vec3.h"

#include <cmath>
#include <utility>

namespace {
scene_vec3& set_zero(scene_vec3& out) {
  out = scene_vec3{1, 0, 0, 0};
  return out;
}
}  // namespace

scene_vec3& scene_vec3::normalize() {
  // State 2 is left alone as well as 0, so a repeated call costs nothing and doesn't rescale.
  if (state != 1) return *this;
  const float len = std::sqrt(x * x + y * y + z * z);
  // Keeps the division below away from zero. For a longer vector such as (3, 0, 4), len is 5 and r
  // 0.2, giving (0.6, 0, 0.8).
  if (static_cast<double>(len) < 1e-8) {
    x = y = z = 0;
  } else {
    const float r = 1.0f / len;
    x *= r;
    y *= r;
    z *= r;
  }
  state = 2;
  return *this;
}

scene_vec3& scene_vec3_add(const scene_vec3& a, const scene_vec3& b, scene_vec3& out) {
  if (!a.state || !b.state) return set_zero(out);
  out = scene_vec3{1, a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}

scene_vec3& scene_vec3_sub(const scene_vec3& a, const scene_vec3& b, scene_vec3& out) {
  if (!a.state || !b.state) return set_zero(out);
  out = scene_vec3{1, a.x - b.x, a.y - b.y, a.z - b.z};
  return out;
}

scene_vec3& scene_vec3_cross(const scene_vec3& a, const scene_vec3& b, scene_vec3& out) {
  if (!a.state || !b.state) return set_zero(out);
  out = scene_vec3{1, a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return out;
}

scene_vec3& scene_vec3_scale(const scene_vec3& v, const float* s, scene_vec3& out) {
  if (!v.state) return set_zero(out);
  out = scene_vec3{v.state, v.x * *s, v.y * *s, v.z * *s};
  return out;
}

void scene_vec3_rotate_euler(scene_vec3& v, const double* a, const double* b, const double* c) {
  // The matrix starts zeroed and set_euler() fills the nine elements transform() reads, so no
  // identity is needed first.
  scene_rowmat4 r;
  r.set_euler(static_cast<float>(*a), static_cast<float>(*b), static_cast<float>(*c));
  scene_vec3 out;
  r.transform(v, out);
  v = out;
}

scene_rowmat4& scene_rowmat4::set_identity() {
  // Multiples of 5 (0, 5, 10, 15) are the diagonal.
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  return *this;
}

// With a = b = 0 and c a quarter turn, m[1] is -1 and m[4] is 1, so the x axis turns onto the y
// axis.
scene_rowmat4& scene_rowmat4::set_euler(float a, float b, float c) {
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  m[0] = cb * cc;
  m[1] = -cb * sc;
  m[2] = sb;
  m[4] = ca * sc + sa * sb * cc;
  m[5] = ca * cc - sa * sb * sc;
  m[6] = -sa * cb;
  m[8] = sa * sc - ca * sb * cc;
  m[9] = sa * cc + ca * sb * sc;
  m[10] = ca * cb;
  return *this;
}

void scene_rowmat4::transform(const scene_vec3& v, scene_vec3& out) const {
  out = scene_vec3{1, m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                   m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

scene_rowmat4& scene_rowmat4::transpose() {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m[4 * r + c], m[4 * c + r]);
  return *this;
}

void scene_rowmat4_add(const scene_rowmat4& a, const scene_rowmat4& b, scene_rowmat4& out) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
}

void scene_rowmat4_multiply(const scene_rowmat4& a, const scene_rowmat4& b, scene_rowmat4& out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * r + k] * b.m[4 * k + c];
      // Stored while later sums still read a and b, hence the need for a third matrix.
      out.m[4 * r + c] = s;
    }
}

void scene_rowmat4_scale(const scene_rowmat4& m, const float* s, scene_rowmat4& out) {
  for (int i = 0; i < 16; ++i) out.m[i] = *s * m.m[i];
}

scene_rowmat4& scene_rowmat4_inverse3(const scene_rowmat4& src, scene_rowmat4& out) {
  const float* M = src.m;
  const float d = M[0] * (M[5] * M[10] - M[6] * M[9]) - M[1] * (M[4] * M[10] - M[6] * M[8]) +
                  M[2] * (M[4] * M[9] - M[5] * M[8]);
  scene_rowmat4 r;
  r.set_identity();
  if (std::fabs(static_cast<double>(d)) < 1e-8) {
    out = r;
    return out;
  }
  // Cofactors over the determinant: for a diagonal of 2, 4, 5, d is 40 and m[0] becomes 20 / 40 =
  // 0.5. Working in r lets out be src itself.
  const float k = 1.0f / d;
  r.m[0] = (M[5] * M[10] - M[6] * M[9]) * k;
  r.m[1] = (M[9] * M[2] - M[10] * M[1]) * k;
  r.m[2] = (M[1] * M[6] - M[2] * M[5]) * k;
  r.m[4] = (M[6] * M[8] - M[4] * M[10]) * k;
  r.m[5] = (M[10] * M[0] - M[8] * M[2]) * k;
  r.m[6] = (M[2] * M[4] - M[0] * M[6]) * k;
  r.m[8] = (M[4] * M[9] - M[5] * M[8]) * k;
  r.m[9] = (M[8] * M[1] - M[9] * M[0]) * k;
  r.m[10] = (M[0] * M[5] - M[1] * M[4]) * k;
  out = r;
  return out;
}

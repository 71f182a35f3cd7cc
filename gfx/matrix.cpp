/*
 * Builds, combines and inverts transforms and carries planes through them. The rotate, translate
 * and scale functions share one pattern: start from the identity, set the few elements that
 * differ, and pass the result to mat_multiply as the right operand. No state is kept between
 * calls.
 */
#include "gfx/matrix.h"

#include <cmath>
#include <cstring>

#include "core/log.h"

mat4* mat_identity(mat4* m) {
  std::memset(m->m, 0, sizeof(m->m));
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
  return m;
}

// Each result column is a combination of the columns of a; the temporary lets out alias.
void mat_multiply(const mat4* a, const mat4* b, mat4* out) {
  float t[16];
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float s = a->m[r] * b->m[4 * c];
      s += a->m[4 + r] * b->m[4 * c + 1];
      s += a->m[8 + r] * b->m[4 * c + 2];
      s += a->m[12 + r] * b->m[4 * c + 3];
      t[4 * c + r] = s;
    }
  }
  std::memcpy(out->m, t, sizeof(t));
}

// A positive angle turns y towards z: a quarter turn takes (0, 1, 0) to (0, 0, 1). The other two
// turn z towards x and x towards y.
void mat_rotate_x(mat4* m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  mat4 x;
  mat_identity(&x);
  x.m[5] = c;
  x.m[6] = s;
  x.m[9] = -s;
  x.m[10] = c;
  mat_multiply(m, &x, m);
}

void mat_rotate_y(mat4* m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  mat4 x;
  mat_identity(&x);
  x.m[0] = c;
  x.m[2] = -s;
  x.m[8] = s;
  x.m[10] = c;
  mat_multiply(m, &x, m);
}

void mat_rotate_z(mat4* m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  mat4 x;
  mat_identity(&x);
  x.m[0] = c;
  x.m[1] = s;
  x.m[4] = -s;
  x.m[5] = c;
  mat_multiply(m, &x, m);
}

// The offset is measured along the axes m already has. After a quarter turn about z, translating
// by (1, 0, 0) moves the origin to (0, 1, 0).
void mat_translate(mat4* m, float x, float y, float z) {
  mat4 t;
  mat_identity(&t);
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  mat_multiply(m, &t, m);
}

void mat_scale_w(mat4* m, float s) {
  mat4 t;
  mat_identity(&t);
  t.m[15] = s;
  mat_multiply(m, &t, m);
}

// Divides the cofactors of the 3x3 block by its determinant. The first three cofactors also serve
// to expand the determinant, so the remaining six wait until it is known to be non-zero.
int mat_invert_affine(const mat4* src, mat4* dst) {
  const float* m = src->m;
  float d0 = m[5] * m[10] - m[6] * m[9];
  float d1 = m[2] * m[9] - m[1] * m[10];
  float d2 = m[1] * m[6] - m[2] * m[5];
  const float det = m[0] * d0 + m[4] * d1 + m[8] * d2;
  if (det == 0.0f) {
    // A singular camera must not end the show: keep the previous result.
    log_msg("invert_matrix: det = 0 !");
    return 0;
  }
  float d4 = m[6] * m[8] - m[4] * m[10];
  float d5 = m[0] * m[10] - m[2] * m[8];
  float d6 = m[2] * m[4] - m[0] * m[6];
  float d8 = m[4] * m[9] - m[5] * m[8];
  float d9 = m[1] * m[8] - m[0] * m[9];
  float d10 = m[0] * m[5] - m[1] * m[4];
  d0 /= det;
  d1 /= det;
  d2 /= det;
  d4 /= det;
  d5 /= det;
  d6 /= det;
  d8 /= det;
  d9 /= det;
  d10 /= det;
  float* d = dst->m;
  d[0] = d0;
  d[1] = d1;
  d[2] = d2;
  d[3] = 0.0f;
  d[4] = d4;
  d[5] = d5;
  d[6] = d6;
  d[7] = 0.0f;
  d[8] = d8;
  d[9] = d9;
  d[10] = d10;
  d[11] = 0.0f;
  // The inverse translation is the old one taken through the inverted block and negated: scale 2
  // with offset 6 on x gives 0.5 and -3. These lines still read m[12..14] after d[12] is written,
  // which is why src and dst must differ.
  d[12] = -(m[12] * d0 + m[13] * d4 + m[14] * d8);
  d[13] = -(m[12] * d1 + m[13] * d5 + m[14] * d9);
  d[14] = -(m[12] * d2 + m[13] * d6 + m[14] * d10);
  d[15] = 1.0f;
  return 1;
}

// Finds a point on the plane, moves it with the translation and the normal without it, then
// derives d again. The plane y = 2, {0, 1, 0, -2}, moved up by 3 becomes {0, 1, 0, -5}. Using the
// block directly on the normal suits rotation and uniform scale; uneven scale would tilt it off
// the plane.
void mat_transform_plane(const float in[4], float out[4], const mat4* mat) {
  const float a = in[0], b = in[1], c = in[2], d = in[3];
  float px = 0.0f, py = 0.0f, pz = 0.0f;
  // With d = 0 the origin already lies on the plane. Otherwise the point sits on the first axis
  // whose coefficient isn't zero, which avoids dividing by zero.
  if (d != 0.0f) {
    if (a != 0.0f)
      px = -d / a;
    else if (b != 0.0f)
      py = -d / b;
    else if (c != 0.0f)
      pz = -d / c;
  }
  const float* m = mat->m;
  const float qx = m[0] * px + m[4] * py + m[8] * pz + m[12];
  const float qy = m[1] * px + m[5] * py + m[9] * pz + m[13];
  const float qz = m[2] * px + m[6] * py + m[10] * pz + m[14];
  const float nx = m[0] * a + m[4] * b + m[8] * c;
  const float ny = m[1] * a + m[5] * b + m[9] * c;
  const float nz = m[2] * a + m[6] * b + m[10] * c;
  out[0] = nx;
  out[1] = ny;
  out[2] = nz;
  out[3] = -(nx * qx + ny * qy + nz * qz);
}

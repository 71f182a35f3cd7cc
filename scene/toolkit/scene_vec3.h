// The second maths set of the scene toolkit: a vector that carries a state (unset, set,
// normalised) and a row-major 4 x 4 matrix whose one use is the Euler rotation. Combining
// operations write into an output given last.
#pragma once
#include <cstdint>

struct scene_vec3 {
  int32_t state = 0;  // 0 unset, 1 set, 2 normalised
  float x = 0, y = 0, z = 0;
  // Only a set vector changes: to unit length, or to zero when shorter than 1e-8; state 2.
  scene_vec3& normalize();
};

scene_vec3& scene_vec3_add(const scene_vec3& a, const scene_vec3& b, scene_vec3& out);
scene_vec3& scene_vec3_sub(const scene_vec3& a, const scene_vec3& b, scene_vec3& out);
scene_vec3& scene_vec3_cross(const scene_vec3& a, const scene_vec3& b, scene_vec3& out);
scene_vec3& scene_vec3_scale(const scene_vec3& v, const float* s, scene_vec3& out);
// Turns v by Rx(a) x Ry(b) x Rz(c) (radians); the result is in state 1.
void scene_vec3_rotate_euler(scene_vec3& v, const double* a, const double* b, const double* c);

// Element [4r + c] is row r, column c; vectors are columns.
struct scene_rowmat4 {
  float m[16] = {};
  scene_rowmat4& set_identity();
  // The 3 x 3 block of Rx(a) x Ry(b) x Rz(c); the other seven elements keep their values.
  scene_rowmat4& set_euler(float a, float b, float c);
  // The 3 x 3 block applied to v; the result is in state 1, v's state is not read.
  void transform(const scene_vec3& v, scene_vec3& out) const;
  scene_rowmat4& transpose();
};

void scene_rowmat4_add(const scene_rowmat4& a, const scene_rowmat4& b, scene_rowmat4& out);
// out must be a third matrix.
void scene_rowmat4_multiply(const scene_rowmat4& a, const scene_rowmat4& b, scene_rowmat4& out);
void scene_rowmat4_scale(const scene_rowmat4& m, const float* s, scene_rowmat4& out);
// The inverse of the 3 x 3 block (the identity elsewhere); the identity when |det| < 1e-8.
scene_rowmat4& scene_rowmat4_inverse3(const scene_rowmat4& m, scene_rowmat4& out);

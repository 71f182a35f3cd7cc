// The scene objects' maths: a plain float vector and column-major 4 x 4 and 3 x 3 matrices laid
// out as the fixed-function matrix calls take them. In-place transformations post-multiply (the
// new one applies to points first); rotations turn points by minus the angle.
#pragma once
#include <cstdint>

struct scene_vec3f {
  float x = 0, y = 0, z = 0;
  scene_vec3f() = default;
  scene_vec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  void set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }
  float length() const;
  float length_squared() const { return x * x + y * y + z * z; }
  scene_vec3f make_abs();
};

scene_vec3f operator+(const scene_vec3f& a, const scene_vec3f& b);
scene_vec3f operator-(const scene_vec3f& a, const scene_vec3f& b);
scene_vec3f operator/(const scene_vec3f& a, float s);
scene_vec3f scene_vec3f_cross(const scene_vec3f& a, const scene_vec3f& b);

// A triangle record as the vertex normal reads it: three unread words, the corners, the normal.
struct scene_vec3f_face {
  int32_t unused[3] = {};
  int32_t v[3] = {};
  scene_vec3f normal;
};
// Sum of the normals of the faces that use vertex v (once per use), divided by its length.
scene_vec3f scene_vec3f_vertex_normal(int32_t v, int32_t face_count, const scene_vec3f_face* const* faces);

struct scene_mat3;

// Element [4c + r] is row r, column c; the translation is in [12], [13], [14].
struct scene_mat4 {
  float m[16] = {};
  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  scene_mat4& set_zero();
  scene_mat4& set_identity();
  scene_mat4& translate(float x, float y, float z);
  scene_mat4& scale_diagonal(float sx, float sy, float sz);
  scene_mat4& rotate_x_deg(int32_t deg);
  scene_mat4& rotate_y_deg(int32_t deg);
  scene_mat4& rotate_z_deg(int32_t deg);
  scene_mat4& rotate_x(float rad);
  scene_mat4& rotate_y(float rad);
  scene_mat4& rotate_z(float rad);
  // Columns 0..2 become M x (the upper-left 3 x 3 of n); column 3 stays.
  scene_mat4& rotate_by(const scene_mat4& n);
  // Writes [0], [1], [2], [4], [5], [6], [8], [9], [10] in that order.
  scene_mat4& set_rotation(float a, float b, float c, float d, float e, float f, float g, float h, float i);
  // Row 3 is not used and nothing is divided by w.
  scene_vec3f transform_point(float x, float y, float z) const;
};

scene_mat4 operator+(const scene_mat4& a, const scene_mat4& b);
scene_mat4 operator-(const scene_mat4& a, const scene_mat4& b);
scene_mat4 operator*(const scene_mat4& a, float s);
scene_mat4 operator/(const scene_mat4& a, float s);
scene_mat4 operator*(const scene_mat4& a, const scene_mat4& b);
bool operator==(const scene_mat4& a, const scene_mat4& b);
scene_mat4 operator+(const scene_mat4& a, const scene_vec3f& v);
scene_mat4 operator+(const scene_mat4& a, const scene_mat3& n);

// Element [3c + r] is row r, column c, as the upper-left block of a scene_mat4.
struct scene_mat3 {
  float m[9] = {};
  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  scene_mat3& set_zero();
  scene_mat3& set_identity();
  scene_mat3& rotate_x_deg(int32_t deg);
  scene_mat3& rotate_y_deg(int32_t deg);
  scene_mat3& rotate_z_deg(int32_t deg);
  // Adjugate over determinant; a singular matrix gives infinities or NaNs.
  scene_mat3 inverse() const;
};

scene_mat3 operator+(const scene_mat3& a, const scene_mat3& b);
scene_mat3 operator-(const scene_mat3& a, const scene_mat3& b);
scene_mat3 operator*(const scene_mat3& a, float s);
scene_mat3 operator/(const scene_mat3& a, float s);
scene_mat3 operator*(const scene_mat3& a, const scene_mat3& b);
bool operator==(const scene_mat3& a, const scene_mat3& b);

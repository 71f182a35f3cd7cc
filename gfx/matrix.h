// 4x4 float matrices: column-major (element 4c + r is row r of column c), translation in
// m[12..14], points are column vectors. In-place operations post-multiply (M = M x X), so the
// operation called last acts first on the points. Angles are radians.
#pragma once
#include <cstdint>

struct mat4 {
  float m[16];
};

mat4* mat_identity(mat4* m);
// out = a x b; out may be a or b.
void mat_multiply(const mat4* a, const mat4* b, mat4* out);
void mat_rotate_x(mat4* m, float angle);
void mat_rotate_y(mat4* m, float angle);
void mat_rotate_z(mat4* m, float angle);
void mat_translate(mat4* m, float x, float y, float z);
// m = m x diag(1, 1, 1, s): scales column 3 (translation and m15).
void mat_scale_w(mat4* m, float s);
// dst = inverse of the affine src (the fourth row is not read); src and dst distinct.
// 1 done; 0 when the 3x3 block is singular: dst is left as it was and a line is logged.
int mat_invert_affine(const mat4* src, mat4* dst);
// The plane {a, b, c, d} (a x + b y + c z + d = 0) moved by m; the normal is not renormalised.
void mat_transform_plane(const float in[4], float out[4], const mat4* m);

// Point routines for placing drawings: perspective projection, 2D and 3D rotation, plane
// normals and an integer range mapping. Angles in radians; screen y grows downward.
#pragma once
#include <cstdint>

#include "core/mem.h"

// Projects onto the frame around (screen_width >> 1, screen_height >> 1). A depth of 0.0001 or
// less (or not a number) is first raised to 0.00001 and written back.
// Inline: path curves project every sample.
inline void gfx_project_point(float* x, float* y, float* z, float focal) {
  if (!x || !y || !z) return;
  // Never divide by a depth at or behind the eye.
  if (!(static_cast<double>(*z) > 0.0001)) *z = 0.00001f;
  const float d = *z;
  *x = static_cast<float>(screen_width >> 1) + (*x * focal) / d;
  *y = static_cast<float>(screen_height >> 1) - (focal * *y) / d;
}
// Turns (x, y) about (cx, cy); a positive angle turns clockwise on the screen.
void gfx_rotate2d(float* out_x, float* out_y, float x, float y, float cx, float cy, float angle);
// Turns about y, then x, then z (whatever the argument order).
void gfx_rotate3d(float* out_x, float* out_y, float* out_z, float x, float y, float z, float ax,
                  float ay, float az);
// Moves the point by the offset first, then turns it about the origin.
void gfx_rotate3d_offset(float* out_x, float* out_y, float* out_z, float x, float y, float z,
                         float ox, float oy, float oz, float ax, float ay, float az);
// Unit normal of the plane through corners 1, 2, 3 (right-hand rule); (0, 0, 0) when the
// corners lie on one line.
void gfx_plane_normal(float* out_nx, float* out_ny, float* out_nz, float x1, float y1, float z1,
                      float x2, float y2, float z2, float x3, float y3, float z3);
// a at v <= lo, b at v >= hi, else a + (b - a)(v - lo) / (hi - lo + 1), truncated.
int32_t gfx_map_range(int32_t v, int32_t lo, int32_t hi, int32_t a, int32_t b);

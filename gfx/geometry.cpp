/*
 * Computes rotations, a plane normal and an integer range mapping from plain arguments, with no
 * state kept between calls. The rotations take sines and cosines in double and round to float when
 * a result is stored or handed to the next turn. The point routines write through pointers and do
 * nothing when one of them is null.
 */
#include "gfx/geometry.h"

#include <cmath>

#include "core/mem.h"

namespace {
// __extension__ keeps a pedantic build from warning about a type outside standard C++.
__extension__ typedef __int128 i128;
}  // namespace


void gfx_rotate2d(float* out_x, float* out_y, float x, float y, float cx, float cy, float angle) {
  if (!out_x || !out_y) return;
  const float dx = x - cx, dy = y - cy;
  // At a quarter turn s is 1 and c about 0, so (cx + 1, cy) goes to (cx, cy + 1), below the
  // centre.
  const double s = std::sin(static_cast<double>(angle)), c = std::cos(static_cast<double>(angle));
  *out_x = static_cast<float>(static_cast<double>(cx) + c * dx - s * dy);
  *out_y = static_cast<float>(s * dx + static_cast<double>(cy) + c * dy);
}

void gfx_rotate3d(float* out_x, float* out_y, float* out_z, float x, float y, float z, float ax,
                  float ay, float az) {
  if (!out_x || !out_y || !out_z) return;
  const double sa = std::sin(static_cast<double>(ax)), ca = std::cos(static_cast<double>(ax));
  const double sb = std::sin(static_cast<double>(ay)), cb = std::cos(static_cast<double>(ay));
  const double sc = std::sin(static_cast<double>(az)), cc = std::cos(static_cast<double>(az));
  const double dx = x, dy = y, dz = z;
  // Turns about different axes don't commute, so the order is fixed: x and z mix into t2 and t1,
  // t1 then turns with y, and t2 with t3.
  const float t2 = static_cast<float>(dx * cb - dz * sb);
  const float t1 = static_cast<float>(dx * sb + dz * cb);
  *out_z = static_cast<float>(t1 * ca - dy * sa);
  const float t3 = static_cast<float>(dy * ca + t1 * sa);
  *out_x = static_cast<float>(t2 * cc + t3 * sc);
  *out_y = static_cast<float>(t3 * cc - t2 * sc);
}

void gfx_rotate3d_offset(float* out_x, float* out_y, float* out_z, float x, float y, float z,
                         float ox, float oy, float oz, float ax, float ay, float az) {
  gfx_rotate3d(out_x, out_y, out_z, x + ox, y + oy, z + oz, ax, ay, az);
}

void gfx_plane_normal(float* out_nx, float* out_ny, float* out_nz, float x1, float y1, float z1,
                      float x2, float y2, float z2, float x3, float y3, float z3) {
  if (!out_nx || !out_ny || !out_nz) return;
  // Both edges start at corner 1; swapping corners 2 and 3 flips the normal.
  const float ux = x2 - x1, uy = y2 - y1, uz = z2 - z1;
  const float vx = x3 - x1, vy = y3 - y1, vz = z3 - z1;
  const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const float len = std::sqrt((nx * nx + ny * ny) + nz * nz);
  // Corners on one line have no plane: a zero normal instead of NaNs.
  if (!(len > 0.0f) || !std::isfinite(len)) {
    *out_nx = *out_ny = *out_nz = 0.0f;
    return;
  }
  *out_nx = nx / len;
  *out_ny = ny / len;
  *out_nz = nz / len;
}

int32_t gfx_map_range(int32_t v, int32_t lo, int32_t hi, int32_t a, int32_t b) {
  if (v <= lo) return a;
  // Past both tests lo < v < hi, so the span below is at least 3 and never zero.
  if (v >= hi) return b;
  // Wide enough that no range of 32-bit ends overflows; the result lies between a and b.
  const i128 span = static_cast<i128>(hi) - lo + 1;
  // Mapping 5 from 0 .. 9 onto 100 .. 0 gives -100 * 5 = -500, over 10 is -50, so the result is
  // 50.
  const i128 num = (static_cast<i128>(b) - a) * (static_cast<i128>(v) - lo);
  return static_cast<int32_t>(a + num / span);
}

// Bezier curves: a curve of up to 33 control points sampled at evenly spaced parameters, and one
// coordinate of a quadratic curve.
#pragma once
#include <cstdint>

// ctrl holds n (x, y) pairs, out receives m pairs for t = 0, 1 / (m - 1), ..., 1 (the last
// lands exactly on the curve's end). More than 33 control points are not meaningful: logged
// once per call ("under fac!") with the missing factorials read as 0.
void gfx_bezier_points(int32_t n, const double* ctrl, int32_t m, double* out);
// (1 - t)^2 p0 + 2 (1 - t) t p1 + t^2 p2 (outer terms in double, middle term in float).
// Inline: path curves take it for every sample.
inline float gfx_bezier2(float p0, float p1, float p2, float t) {
  const float u = 1.0f - t;
  const double du = u, dt = t;
  const float mid = 2.0f * u * t * p1;
  return static_cast<float>((du * du * p0 + dt * dt * p2) + static_cast<double>(mid));
}

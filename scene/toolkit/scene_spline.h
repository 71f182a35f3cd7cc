// Paths of the scene toolkit: control points evaluated as a uniform Catmull-Rom curve, as a
// closed loop (indices wrap) or an open path (indices clamp), with two per-point lists that can
// be interpolated along the same curve (profile.x is a tube's radius). Point files hold a count
// and then x y z per point, lines ending "\r\n".
#pragma once
#include <cstdint>
#include <vector>

#include "scene/toolkit/scene_vec3.h"

// Point indices are 16-bit values.
constexpr int32_t scene_spline_max_points = 32767;

struct scene_spline {
  std::vector<scene_vec3> points;
  std::vector<scene_vec3> profile;  // one per point when sampled (mode 2 or more)
  std::vector<scene_vec3> extra;    // one per point when sampled (mode 3 or more)
  int32_t mode = 3;                 // 1 positions, 2 and profile, 3 and extra
  uint8_t closed = 1;
  int32_t count = 0;  // equals points.size(): callers that append count up
  double length = 0;  // set by scene_spline_measure
};

void scene_spline_init(scene_spline* s);
void scene_spline_free(scene_spline* s);
// The curve at t into out's x, y, z; an open path beyond its ends copies the end point whole
// (state too). A spline without points leaves out as it is.
void scene_spline_eval(const scene_spline* s, float t, scene_vec3& out);
// The curve at t by the closed-loop rules whatever `closed` says, with profile and extra by
// mode. No points: all three outputs (100, 0, 0) in state 1; one point: nothing written.
void scene_spline_sample(const scene_spline* s, float t, scene_vec3& position, scene_vec3& profile_out,
                         scene_vec3& extra_out);
// length := the polyline through the points in list order (no closing chord).
void scene_spline_measure(scene_spline* s);
// 1 when every point lies inside the polygon (x and y, its closing edge included), else 0.
int32_t scene_spline_inside(const scene_spline* s, const scene_spline* polygon);
scene_spline& scene_spline_assign(scene_spline* s, const scene_spline& other);
// Replaces the points by those of a point file (at most scene_spline_max_points; a short file
// gives zero points for what is missing). An unreadable file leaves the spline empty.
void scene_spline_load(scene_spline* s, const char* path);
// Writes the points with six significant digits; a file that cannot be made is not written.
void scene_spline_save(const scene_spline* s, const char* path);
// Ten passes of y[j] = 0.8 y[j] + 0.1 (y[j-1] + y[j+1]) over the inner points.
void scene_spline_smooth(scene_spline* s);
// new_count points equally spaced in arc length; the length table has `steps` entries per
// control point (1: the straight chords, closing one included). Fewer than 4 points, steps
// below 1 or a table past 2^24 entries change nothing; new_count is at most
// scene_spline_max_points.
void scene_spline_resample(scene_spline* s, int32_t new_count, int32_t steps);

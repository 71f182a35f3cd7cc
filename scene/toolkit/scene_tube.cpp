// The tube's rings and strips.
#include "scene/toolkit/scene_tube.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr int32_t kTableSize = 1000;

bool whole_number(double t) { return std::fabs(t - std::trunc(t)) < 0.0001; }

// Entry trunc(t) of a list, clamped to it; a zero vector for an empty list.
scene_vec3 entry_at(const std::vector<scene_vec3>& list, double t) {
  if (list.empty()) return scene_vec3{1, 0, 0, 0};
  const double i = std::clamp(std::trunc(t), 0.0, static_cast<double>(list.size() - 1));
  return list[static_cast<size_t>(i)];
}

struct ring {
  scene_vec3 centre, unit_n, unit_b, n, b;
};

// Centre and radius at t: control point and profile entry at whole parameters, the cyclic
// sampling between them.
void ring_at(scene_spline& spline, double t, scene_vec3& centre, float& radius) {
  scene_vec3 profile{1, 0, 0, 0}, unused{1, 0, 0, 0};
  centre = scene_vec3{1, 0, 0, 0};
  if (whole_number(t)) {
    centre = entry_at(spline.points, t);
    profile = entry_at(spline.profile, t);
  } else {
    scene_spline_sample(&spline, static_cast<float>(t), centre, profile, unused);
  }
  radius = profile.x;
}

// Axes across the tangent from `from` to `to`, N pointing away from up; the unit pair for the
// normals, the pair scaled by the radius for the positions.
void frame(ring& r, const scene_vec3& to, const scene_vec3& up, float radius) {
  scene_vec3 tangent, b;
  scene_vec3_sub(to, r.centre, tangent);
  tangent.normalize();
  scene_vec3_cross(tangent, up, b);
  b.normalize();
  scene_vec3_cross(tangent, b, r.unit_n);
  r.unit_n.normalize();
  scene_vec3_cross(r.unit_n, tangent, r.unit_b);
  r.unit_b.normalize();
  scene_vec3_scale(r.unit_n, &radius, r.n);
  scene_vec3_scale(r.unit_b, &radius, r.b);
}

void emit(scene_tube_sink& sink, const ring& r, float s, float c) {
  scene_vec3 a, b, v;
  scene_vec3_scale(r.unit_n, &s, a);
  scene_vec3_scale(r.unit_b, &c, b);
  scene_vec3_add(a, b, v);
  sink.normal(v.x, v.y, v.z);
  scene_vec3_scale(r.n, &s, a);
  scene_vec3_add(r.centre, a, v);
  scene_vec3_scale(r.b, &c, b);
  scene_vec3_add(v, b, a);
  sink.vertex(a.x, a.y, a.z);
}
}  // namespace

void scene_tube_draw(scene_tube_sink& sink, scene_spline& spline, const scene_vec3& up, double start, double end,
                     int32_t segments, int32_t sides) {
  // Zero sides would fill the tables with NaN, more would run past them.
  if (sides < 1) return;
  sides = std::min(sides, kTableSize - 1);
  std::array<float, kTableSize> sin_table{}, cos_table{};
  const double theta = -2.0 * M_PI / sides;
  for (int32_t k = 0; k <= sides; ++k) {
    sin_table[static_cast<size_t>(k)] = static_cast<float>(std::sin(k * theta));
    cos_table[static_cast<size_t>(k)] = static_cast<float>(std::cos(k * theta));
  }
  const double d = (std::trunc(end) - std::trunc(start)) / segments;
  const double drawn = std::trunc(segments + (end - std::trunc(end)) * segments / end);
  if (!(drawn >= 1)) return;
  const int64_t n_seg = drawn > 2147483647.0 ? 2147483647 : static_cast<int64_t>(drawn);
  double t0 = start, t1 = start + d, t2 = start + 2 * d;
  for (int64_t seg = 0; seg < n_seg; ++seg) {
    spline.mode = 2;
    ring r0, r1;
    float radius0, radius1;
    ring_at(spline, t0, r0.centre, radius0);
    ring_at(spline, t1, r1.centre, radius1);
    // The look-ahead point follows `closed`, unlike the rings.
    scene_vec3 ahead{1, 0, 0, 0};
    if (whole_number(t2))
      ahead = entry_at(spline.points, t2);
    else
      scene_spline_eval(&spline, static_cast<float>(t2), ahead);
    frame(r0, r1.centre, up, radius0);
    frame(r1, ahead, up, radius1);
    t0 += d, t1 += d, t2 += d;
    sink.begin_strip();
    for (int32_t k = 0; k <= sides; ++k) {
      emit(sink, r0, sin_table[static_cast<size_t>(k)], cos_table[static_cast<size_t>(k)]);
      emit(sink, r1, sin_table[static_cast<size_t>(k)], cos_table[static_cast<size_t>(k)]);
    }
    sink.end_strip();
  }
}

// A tube of varying radius along a stretch of a spline: one triangle strip per segment between
// two rings framed by an up direction, radii from the spline's profile.x.
#pragma once
#include <cstdint>

#include "scene/toolkit/scene_spline.h"

// Where the strips go: immediate-mode GL by default; tests collect them.
struct scene_tube_sink {
  virtual ~scene_tube_sink() = default;
  virtual void begin_strip() = 0;
  virtual void normal(float x, float y, float z) = 0;
  virtual void vertex(float x, float y, float z) = 0;
  virtual void end_strip() = 0;
};

// Sides are clamped to 999 (the sine tables' size); sides below 1, segments below 1 or an end of
// 0 draw nothing. Sets the spline's mode to 2 when it draws.
void scene_tube_draw(scene_tube_sink& sink, scene_spline& spline, const scene_vec3& up, double start, double end,
                     int32_t segments, int32_t sides);
// The same into the current GL context (no glBegin open).
void scene_tube_draw(scene_spline& spline, const scene_vec3& up, double start, double end, int32_t segments,
                     int32_t sides);

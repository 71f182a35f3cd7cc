// A scene light driving one of the eight fixed-function lights, with a fall-off over the squared
// distance from its position (the translation of its transform).
#pragma once
#include <cstdint>

#include "scene/toolkit/movable.h"

class light : public movable {
 public:
  // Radii are stored squared; an outer radius of 0 turns the fall-off off. The GL light is set
  // once here, at the origin.
  light(int32_t kind, uint32_t gl_light, float far_radius, float near_radius, float intensity);
  ~light() override;
  // Sets the light and leaves GL_LIGHTING disabled.
  void draw() override;
  // Sets the light with its colours scaled by the fall-off for p (alphas unscaled).
  void apply_at(scene_vec3f p);
  // 1 without fall-off, intensity inside the near radius, a ramp over the squared distance, 0 beyond.
  float falloff(const scene_vec3f& p) const;

  int32_t kind;
  float far_sq, near_sq, intensity;
  float ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  uint32_t gl_light;
  bool spare_flag = false;

 private:
  void set_up(float k);
};

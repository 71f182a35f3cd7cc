// What the mesh scenes share besides the common frame: setting a float uniform on the slot
// just selected, and the scenes' random generator.
#pragma once
#include "scene/scene_part.h"

struct scene_uniforms {
  const scene_shader_set* shaders;
  int32_t slot;
  void set(const char* name, float v) const { scene_shader_set_float(shaders, slot, name, v); }
  void use() const { scene_shader_use(shaders, slot); }
};

// Figures: B when the stored slider 3 is 0.5 or more (or not a number), else A; a missing figure
// is neither set nor drawn.
inline void scene_figures_frame(Prototype_Part_main* p, double frame) {
  const float f = static_cast<float>(frame);
  if (p->figure_a) p->figure_a->frame = f;
  if (p->figure_b) p->figure_b->frame = f;
}
inline void scene_figure_draw(Prototype_Part_main* p) {
  body* b = scene_stored_s3 < 0.5f ? p->figure_a : p->figure_b;
  if (b) b->draw(&p->mesh[0], 1.0, 1.0, 1.0);
}
// The walking pace term 7·t·85/60, with 7·t rounded to a float first.
inline double scene_walk_frames(float t) { return static_cast<double>(static_cast<float>(7.0f * t)) * 85 / 60; }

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

// A steerable viewpoint: each control step turns and moves the movable's transform from three
// rotation inputs in eighths of a degree and three translations, in one of three modes.
#pragma once
#include <cstdint>
#include <string>

#include "scene/toolkit/movable.h"

class camera : public movable {
 public:
  // Starts in mode 0 (incremental).
  camera();
  // Also writes the mode and a newline to standard output.
  camera(const std::string& camera_name, int32_t mode);

  // Mode 0 turns by whole degrees (inputs / 8), mode 1 sets Euler angles (limited and wrapped),
  // mode 2 orbits target at distance; other modes only copy transform. Returns &world_matrix,
  // which then equals transform.
  scene_mat4* control(int32_t ra, int32_t rb, int32_t rc, float tx, float ty, float tz);
  // Distance, angles and the spare matrices as at construction; transform, target and the mode stay.
  void reset();

  float distance = 10.0f;
  scene_mat4 matrices[20];
  scene_mat4 base_matrix;
  scene_vec3f target;
  scene_vec3f euler;  // radians about x, y, z
  int32_t control_mode = 0;
};

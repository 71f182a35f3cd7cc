// The base of the scene objects: a name, a placement, a world matrix and an axis-aligned box kept
// in the object's own and in world coordinates, each drawable as a wire-frame.
#pragma once
#include <cstdint>
#include <string>

#include "scene/toolkit/scene_mat.h"

// Box corners: 0 the minimum, then (x0,y0,z1), (x0,y1,z1), (x0,y1,z0), and the same loop at x1;
// corner 6 is the maximum and corner i + 4 lies opposite corner i along x.
void movable_box_corners(const scene_vec3f& lo, const scene_vec3f& hi, scene_vec3f corners[8]);

class movable {
 public:
  movable();
  virtual ~movable() = default;
  virtual void draw() {}
  virtual void update() {}
  virtual void compute_bounds() {}

  // The world box from the local corners through world_matrix.
  void update_world_box();
  // Both drawings leave GL_LIGHTING enabled; the local one expects the object's transform applied.
  void draw_world_box();
  void draw_local_box();

  float spare_scalar = 0;
  scene_mat3 spare_mat3_a, spare_mat3_b;
  scene_mat4 transform;  // identity with [10] = -1 until a caller changes it
  scene_mat4 world_matrix;
  scene_vec3f spare_vec_a, spare_vec_b, spare_vec_c, spare_vec_d;
  scene_mat3 spare_mat3_c;
  scene_vec3f spare_vec_e, spare_vec_f, spare_vec_g, spare_vec_h;
  uint8_t spare_flag_a = 1;
  std::string name;
  bool draw_box = false;
  bool selected = false;
  scene_vec3f local_centre, local_half_size, local_corners[8];
  scene_vec3f world_centre_prev, world_centre, world_half_size, world_corners[8];
  uint8_t spare_flag_b = 0;

 protected:
  // Sets centre, half size and corners of the local box from its two extremes.
  void set_local_box(const scene_vec3f& lo, const scene_vec3f& hi);
};

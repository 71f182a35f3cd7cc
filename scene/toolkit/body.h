// An animated figure: a BVH motion played by frame number, drawn joint by joint as lines or as
// body parts taken from the groups of a part mesh.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "scene/toolkit/bvh_motion.h"
#include "scene/toolkit/movable.h"

struct scene_mesh;

class body : public movable {
 public:
  // Loads the motion; a missing, refused or frameless motion throws fileNotFound.
  explicit body(std::string bvh_file);
  // One frame on, back to 1 after the last motion frame.
  void update() override;
  // The movable's own draw stays empty; the figure is drawn by the form with a part mesh.
  using movable::draw;
  // Draws in the current modelview matrix; spread shifts the arm parts of layout 2.
  void draw(scene_mesh* parts, double a, double b, double spread);
  // The placement of joint j under parent p at the current frame, blended between two motion frames.
  scene_mat4 joint_matrix(const bvh_joint* j, const scene_mat4& p) const;

  std::deque<scene_mat4> matrix_stack;
  float frame = 1.0f;
  scene_mesh* parts = nullptr;
  int32_t head_drop = 0;
  int32_t draw_mode = 1;  // 0 lines, 1 part layout 1, 2 part layout 2, others nothing
  std::unique_ptr<bvh_motion> motion;

 private:
  void draw_joint(const bvh_joint* j, double a, double b, double spread);
  void draw_bone(const bvh_joint* j, const bvh_joint* child, const scene_mat4& m, double spread);
};

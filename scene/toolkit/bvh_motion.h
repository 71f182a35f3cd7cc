// A motion-capture figure read from a BVH file: a joint tree whose listed joints carry one
// transform per frame (entry 0 the rest matrix), and a limb object for each joint that has a part
// file under "Other/obj/". The reader is word-driven; line ends mean nothing to it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/toolkit/rigid.h"

enum bvh_channel : int32_t { Xposition, Yposition, Zposition, Zrotation, Xrotation, Yrotation };

struct bvh_joint {
  std::string name;  // empty for an end site
  float offset[3] = {};
  std::vector<scene_mat4> frames;
  std::unique_ptr<rigid> limb;
  bvh_joint* parent = nullptr;
  std::vector<int32_t> channels;  // bvh_channel codes in file order
  std::vector<std::unique_ptr<bvh_joint>> children;
};

class bvh_motion {
 public:
  // Loads file_name with the progress report on; throws fileNotFound for a missing or refused file
  // or a missing limb file.
  explicit bvh_motion(std::string file_name);
  void bvh_load(std::string file_name);
  void bvh_parse(std::string word);
  // Rest matrix for node; node and its descendants into joints unless it is an end site.
  void bvh_collect_joints(bvh_joint* node);

  bool verbose = true;
  std::unique_ptr<bvh_joint> root;
  float frame_time = 0;
  bvh_joint* cursor = nullptr;
  std::vector<bvh_joint*> joints;
  int32_t state = 0;
  int32_t offset_index = 0;
  int32_t channel_index = 0;
  int32_t joint_index = 0;
  int32_t values_read = 0;
  int32_t declared_channels = 0;
  scene_mat4 position_acc, rot_y_acc, rot_x_acc, rot_z_acc;
  int32_t frame_count = 0;

 private:
  std::string file_name_;
  int32_t depth_ = 0;  // nesting of the cursor below the root
  bool collected_ = false;
  [[noreturn]] void refuse(const char* why);
  void read_value(const std::string& word);
  // Drops an unfinished last frame and gives joints without channels identity frames.
  void even_frames();
};

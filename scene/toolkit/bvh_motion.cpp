// The BVH reader of the scene toolkit.
#include "scene/toolkit/bvh_motion.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/file.h"

namespace {
// Deeper trees than any skeleton are refused, which also bounds the recursions over the tree.
constexpr int32_t max_depth = 256;

float read_float(const std::string& w) { return static_cast<float>(std::strtod(w.c_str(), nullptr)); }

// Clamps instead of wrapping: 99999999999 becomes INT32_MAX. A word that is not a number reads as
// 0.
int32_t read_int(const std::string& w) {
  const long long v = std::strtoll(w.c_str(), nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Joints whose name matches exactly get a model when bvh_parse reads the name after JOINT; the
// root's name is not looked up.
const struct {
  const char* joint;
  const char* file;
} limb_table[] = {
    {"LeftKnee", "Other/obj/leftforeleg.obj"},       {"RightKnee", "Other/obj/rightforeleg.obj"},
    {"LeftHip", "Other/obj/leftthigh.obj"},          {"RightHip", "Other/obj/rightthigh.obj"},
    {"LeftAnkle", "Other/obj/leftfoot.obj"},         {"RightAnkle", "Other/obj/rightfoot.obj"},
    {"Chest2", "Other/obj/torso.obj"},               {"LeftShoulder", "Other/obj/leftshoulder.obj"},
    {"RightShoulder", "Other/obj/rightshoulder.obj"}, {"LeftElbow", "Other/obj/leftforearm.obj"},
    {"RightElbow", "Other/obj/rightforearm.obj"},    {"LeftWrist", "Other/obj/lefthand.obj"},
    {"RightWrist", "Other/obj/righthand.obj"},       {"Neck", "Other/obj/neck.obj"},
    {"Head", "Other/obj/head.obj"},
};

// The index of a word is the code stored in a joint's channels, so this order must agree with the
// constants read_value switches on.
const char* const channel_words[] = {"Xposition", "Yposition", "Zposition", "Zrotation", "Xrotation", "Yrotation"};
}  // namespace

bvh_motion::bvh_motion(std::string file_name) { bvh_load(file_name); }

// Does not return: callers rely on the throw, as the lines after their checks use the pointer they
// tested.
void bvh_motion::refuse(const char* why) {
  std::printf("File \"%s\" refused: %s.\n", file_name_.c_str(), why);
  std::fflush(stdout);
  throw fileNotFound();
}

// Feeds the file to bvh_parse word by word, so line breaks carry no meaning, then evens out the
// frame lists. A missing file or a refused word ends in fileNotFound.
void bvh_motion::bvh_load(std::string file_name) {
  file_name_ = file_name;
  channel_index = joint_index = values_read = 0;
  position_acc.set_identity();
  rot_y_acc.set_identity();
  rot_x_acc.set_identity();
  rot_z_acc.set_identity();
  std::string text;
  // Regular files only, and none larger than a model file could be.
  if (!file_read_disk(file_name.c_str(), 0, file_max_model, &text)) {
    std::printf("File \"%s\" not found.\n", file_name.c_str());
    std::fflush(stdout);
    throw fileNotFound();
  }
  if (verbose) std::printf("File \"%s\" found.\n", file_name.c_str());
  state = 0;
  std::istringstream in(text);
  std::string word;
  while (in >> word) bvh_parse(word);
  even_frames();
  // Replaces the number read after "Frames:" with what was loaded, the rest entry included: 100
  // complete motion frames give 101.
  frame_count = joints.empty() ? 0 : static_cast<int32_t>(joints[0]->frames.size());
  if (verbose) {
    // Without frames there is nothing to divide by: no body parts.
    const int64_t parts = frame_count ? values_read / (3 * static_cast<int64_t>(frame_count)) - 1 : 0;
    std::printf("framesNum = %d\nframetime = %g\n%lld bodyparts\n", frame_count, static_cast<double>(frame_time),
                static_cast<long long>(parts));
  }
  std::fflush(stdout);
}

// A state machine over words: keywords choose the state and return, and other words are read by
// the switch in the state last chosen. States without a case there, such as those after End or
// MOTION, drop their words.
void bvh_motion::bvh_parse(std::string word) {
  if (word == "HIERARCHY") std::printf("%d\n", state);
  if (word == "OFFSET") {
    state = 1, offset_index = 0;
    return;
  }
  if (word == "ROOT") {
    if (root) refuse("a second ROOT");
    root = std::make_unique<bvh_joint>();
    cursor = root.get();
    depth_ = 0;
    state = 4;
    return;
  }
  if (word == "{") return;
  if (word == "}") {
    // A closing brace at the root changes nothing, so cursor never climbs past it.
    if (cursor != root.get()) cursor = cursor->parent, --depth_, state = 0;
    return;
  }
  if (word == "JOINT" || word == "Site") {
    if (!cursor) refuse(word == "JOINT" ? "JOINT before ROOT" : "End Site before ROOT");
    if (depth_ >= max_depth) refuse("joints nested too deep");
    // The joint list is fixed once collected, so a later joint would get no frames.
    if (collected_) refuse("a joint after the motion");
    auto node = std::make_unique<bvh_joint>();
    node->parent = cursor;
    cursor->children.push_back(std::move(node));
    cursor = cursor->children.back().get();
    ++depth_;
    state = word == "JOINT" ? 3 : 0;
    return;
  }
  static const struct {
    const char* word;
    int32_t state;
  } plain[] = {{"CHANNELS", 2}, {"End", 5}, {"MOTION", 7}, {"Frames:", 8}, {"Frame", 9}, {"Time:", 10}};
  for (const auto& k : plain)
    if (word == k.word) {
      state = k.state;
      return;
    }

  switch (state) {
    case 1:
      if (!cursor) refuse("OFFSET before ROOT");
      cursor->offset[offset_index] = read_float(word);
      if (++offset_index == 3) offset_index = 0, state = 0;
      break;
    case 2:
      if (!cursor) refuse("CHANNELS before ROOT");
      // Zero means the count is still to come. For "3 Zrotation Xrotation Yrotation" the first
      // word sets 3, the others push the codes 3, 4 and 5, and the state closes when the list
      // reaches the count.
      if (declared_channels == 0) {
        declared_channels = read_int(word);
      } else {
        for (int32_t c = 0; c < 6; ++c)
          if (word == channel_words[c]) cursor->channels.push_back(c);
      }
      if (static_cast<int64_t>(cursor->channels.size()) == declared_channels) state = 0, declared_channels = 0;
      break;
    case 3:
      cursor->name = word;
      for (const auto& l : limb_table)
        if (word == l.joint) {
          cursor->limb = std::make_unique<rigid>(l.file);
          cursor->limb->transform[10] = 1.0f;
          break;
        }
      state = 0;
      break;
    case 4:
      root->name = word;
      state = 0;
      break;
    case 8:
      frame_count = read_int(word);
      state = 0;
      break;
    case 10:
      if (!root) refuse("frame time before ROOT");
      frame_time = read_float(word);
      state = 11;
      cursor = root.get();
      depth_ = 0;
      // A second frame time keeps the joint list it already has.
      if (!collected_) bvh_collect_joints(root.get());
      collected_ = true;
      break;
    case 11:
      read_value(word);
      break;
    default:
      break;
  }
}

// Parents come before children and siblings keep file order, the order in which the motion gives
// its values. Every node gets its offset as entry 0, but nodes without children stay out of joints
// and take no motion.
void bvh_motion::bvh_collect_joints(bvh_joint* node) {
  scene_mat4 rest;
  rest.set_identity();
  rest.translate(node->offset[0], node->offset[1], node->offset[2]);
  node->frames.push_back(rest);
  if (node->children.empty()) return;
  joints.push_back(node);
  for (auto& child : node->children) bvh_collect_joints(child.get());
}

void bvh_motion::read_value(const std::string& word) {
  ++values_read;
  // Joints without channels take no values; they get identity frames once the load ends.
  size_t tries = 0;
  // Counting the tries ends the search after one round when no joint has channels.
  while (tries < joints.size() && joints[static_cast<size_t>(joint_index)]->channels.empty()) {
    if (++joint_index == static_cast<int32_t>(joints.size())) joint_index = 0;
    ++tries;
  }
  if (tries == joints.size()) return;
  bvh_joint* j = joints[static_cast<size_t>(joint_index)];
  const int32_t c = j->channels[static_cast<size_t>(channel_index)];
  const float v = read_float(word);
  // Degrees to radians, handed on negated: 90 becomes about -1.5708.
  const float rad = static_cast<float>(static_cast<double>(v) * 3.141593 / 180.0);
  switch (c) {
    case Xposition: position_acc.translate(v, 0, 0); break;
    case Yposition: position_acc.translate(0, v, 0); break;
    case Zposition: position_acc.translate(0, 0, v); break;
    case Zrotation: rot_z_acc.rotate_z(-rad); break;
    case Xrotation: rot_x_acc.rotate_x(-rad); break;
    default: rot_y_acc.rotate_y(-rad); break;
  }
  // The joint's last channel completes its matrix. The product order is fixed, whatever order the
  // channels were listed in, and the accumulators restart from identity so nothing carries over to
  // the next joint.
  if (++channel_index == static_cast<int32_t>(j->channels.size())) {
    j->frames.push_back(position_acc * rot_z_acc * rot_x_acc * rot_y_acc);
    position_acc.set_identity();
    rot_z_acc.set_identity();
    rot_x_acc.set_identity();
    rot_y_acc.set_identity();
    channel_index = 0;
    ++joint_index;
  }
  if (joint_index == static_cast<int32_t>(joints.size())) joint_index = 0;
}

// Cuts to the shortest list among joints with channels: lists of 5 and 4 entries, left by a file
// that stops in mid-frame, both end at 4. Joints without channels are filled up with identity, so
// one index suits the whole list of joints.
void bvh_motion::even_frames() {
  size_t complete = SIZE_MAX;
  for (const bvh_joint* j : joints)
    if (!j->channels.empty() && j->frames.size() < complete) complete = j->frames.size();
  if (complete == SIZE_MAX) complete = 1;  // no joint takes values: the rest matrices alone
  scene_mat4 identity;
  identity.set_identity();
  for (bvh_joint* j : joints) {
    if (j->frames.size() > complete) j->frames.resize(complete);
    while (j->frames.size() < complete) j->frames.push_back(identity);
  }
}

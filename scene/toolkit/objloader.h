// An object's geometry for the scene toolkit: positions, parallel normals and triangles grouped by
// material, the colours read from MTL files. Reading a missing file prints a line and throws
// fileNotFound, the one exception of the scene toolkit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene/toolkit/movable.h"

struct fileNotFound {};

struct obj_face {
  int32_t v[3] = {};  // corners counted from 1, into positions and normals alike
  scene_vec3f normal;
  bool flag = false;
};

struct face_group {
  std::string name;
  std::vector<obj_face> faces;
  int32_t spare_int = 0;
  // Colours missing from the file keep the fixed-function material defaults.
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float alpha = 1.0f;
};

class objloader : public movable {
 public:
  // Keeps the folder of path (up to its last '/'), checks that the file opens, computes the bounds.
  explicit objloader(std::string path);
  // Frees the face groups: a rigid built from this loader only borrows them.
  ~objloader() override;
  // It owns the groups it deletes: a copy would delete them twice.
  objloader(const objloader&) = delete;
  objloader& operator=(const objloader&) = delete;
  objloader(objloader&&) = delete;
  objloader& operator=(objloader&&) = delete;
  void compute_bounds() override;
  // One group named file_name, coloured from folder + file_name; throws fileNotFound.
  void load_materials(std::string file_name);
  // One step of the material reader over a single white-space-free token.
  void read_material_token(std::string token, face_group* group);
  // The first group called name: its position through index, and true.
  bool find_group(int32_t* index, std::string name);

  int32_t spare_int = 0;
  std::string folder;
  std::string spare_text;
  obj_face spare_face;
  int32_t component = 0;
  int32_t mtl_state = 0;
  scene_vec3f spare_vec;
  bool spare_flag = false;
  std::vector<scene_vec3f> positions, normals;
  std::vector<face_group*> groups;
  std::vector<scene_vec3f> spare_list_a, spare_list_b;
  scene_vec3f pivot;
  bool tint = false;
  std::vector<scene_vec3f> spare_list_c, spare_list_d;
};

// Opens path for reading or prints `file "<path>" not found` and throws fileNotFound.
void objloader_check_file(const std::string& path);
// The local box of points (all of them); false, and nothing written, when there are none.
bool objloader_bounds(const std::vector<scene_vec3f>& points, scene_vec3f& lo, scene_vec3f& hi);

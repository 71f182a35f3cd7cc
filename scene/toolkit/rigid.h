// A solid scene object drawn from an objloader's geometry as lit triangles, one material per face
// group. The rigid owns its loader; the face groups stay the loader's.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "scene/toolkit/light.h"
#include "scene/toolkit/objloader.h"

class rigid : public movable {
 public:
  // Lets the loader's fileNotFound through.
  explicit rigid(std::string path);
  // Boxes, transform, lit triangles when visible, then the local box and axis cross.
  void draw() override;
  void compute_bounds() override;
  // Drawn 6.5 x 7.5 x 6.5 larger, each face after the lights are set for its first corner.
  void draw_lit(std::vector<light*> lights);
  // The triangles alone, in the caller's matrix and lighting.
  void draw_faces();

  std::unique_ptr<objloader> loader;
  std::vector<scene_vec3f> positions, normals;
  std::vector<face_group*> groups;
  scene_vec3f pivot;
  bool visible = true;
  bool tint = false;

 private:
  void set_up_group(const face_group& g) const;
  // A face whose corner lies outside the lists is skipped.
  bool face_in_range(const obj_face& f) const;
  void emit_face(const obj_face& f) const;
};

// Object geometry and MTL material colours for the scene toolkit.
#include "scene/toolkit/objloader.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/file.h"
#include "platform/plat_file.h"

namespace {
// Reads material colours from MTL files and derives the local box from the point list.
// load_materials reads the whole file, splits it at white space and passes each token to
// read_material_token, which remembers in mtl_state and component what the next number means. The
// finished group joins groups, where find_group can look it up and the destructor deletes it. A
// file that cannot be opened or read ends in not_found.
[[noreturn]] void not_found(const std::string& path) {
  std::printf("file \"%s\" not found\n", path.c_str());
  std::fflush(stdout);
  throw fileNotFound();
}
}  // namespace

// Only a regular file counts; a FIFO or a folder at the name is not found (and never waited on).
void objloader_check_file(const std::string& path) {
  const int fd = plat_open_read(path.c_str());
  if (fd < 0) not_found(path);
  plat_close(fd);
}

bool objloader_bounds(const std::vector<scene_vec3f>& points, scene_vec3f& lo, scene_vec3f& hi) {
  if (points.empty()) return false;
  // Starting from the first point, not from zero, keeps the origin from stretching a box that lies
  // away from it.
  scene_vec3f a = points[0], b = points[0];
  for (const scene_vec3f& p : points) {
    a.set(p.x < a.x ? p.x : a.x, p.y < a.y ? p.y : a.y, p.z < a.z ? p.z : a.z);
    b.set(p.x > b.x ? p.x : b.x, p.y > b.y ? p.y : b.y, p.z > b.z ? p.z : b.z);
  }
  lo = a, hi = b;
  return true;
}

objloader::objloader(std::string path) {
  const size_t slash = path.rfind('/');
  // The slash is kept so that a file name can be appended directly: "a/b.obj" gives "a/".
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // The geometry itself is filled by whoever builds the object; the file must exist all the same.
  objloader_check_file(path);
  spare_scalar = 1.0f;
  // positions is still empty here, so no box is set; compute_bounds has to run again once the
  // points are filled in.
  objloader::compute_bounds();
}

objloader::~objloader() {
  for (face_group* g : groups) delete g;
}

void objloader::compute_bounds() {
  scene_vec3f lo, hi;
  if (objloader_bounds(positions, lo, hi)) set_local_box(lo, hi);
}

void objloader::load_materials(std::string file_name) {
  const std::string path = folder + file_name;
  std::string text;
  // Reading comes before the allocation, so a throw here leaves no group behind.
  if (!file_read_disk(path.c_str(), 0, file_max_model, &text)) not_found(path);
  std::istringstream in(text);
  mtl_state = 0;
  face_group* g = new face_group;
  g->name = file_name;
  std::string token;
  while (in >> token) read_material_token(token, g);
  groups.push_back(g);
}

void objloader::read_material_token(std::string token, face_group* group) {
  if (token.empty() || token[0] == '#') return;
  static const struct {
    const char* word;
    int32_t state;
  } keywords[] = {{"newmtl", 1}, {"Ns", 2}, {"d", 3}, {"illum", 4}, {"Kd", 5}, {"Ka", 6}, {"Ks", 7}};
  for (const auto& k : keywords)
    if (token == k.word) {
      mtl_state = k.state;
      if (k.state >= 5) component = 0;
      return;
    }
  // Values after newmtl, Ns, d and illum are dropped here; those states only end the colour before
  // them.
  if (mtl_state < 5 || mtl_state > 7) return;
  float* colour = mtl_state == 5 ? group->diffuse : mtl_state == 6 ? group->ambient : group->specular;
  if (component < 0 || component > 2) component = 0;
  colour[component] = std::strtof(token.c_str(), nullptr);
  // In "Kd 0.8 0.4 0.2" the third number completes the colour, and state 0 then ignores further
  // numbers until the next keyword.
  if (++component == 3) {
    colour[3] = 1.0f;
    mtl_state = 0;
  }
}

bool objloader::find_group(int32_t* index, std::string name) {
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i]->name == name) {
      *index = static_cast<int32_t>(i);
      return true;
    }
  return false;
}

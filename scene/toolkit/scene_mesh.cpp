#include "scene/toolkit/scene_mesh.h"

#include <cstdio>

int scene_mesh_load(scene_mesh* m, const char* path, int) {
  std::printf("Obj Load: %s\n", path ? path : "");
  std::fflush(stdout);
  if (m) *m = scene_mesh{};
  return 0;
}

void scene_mesh_draw(const scene_mesh*, int32_t) {}

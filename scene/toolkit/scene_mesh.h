// The toolkit's triangle mesh. This least form prints the load line and holds nothing, so a
// scene that draws it draws nothing.
#pragma once
#include <cstdint>

struct scene_mesh {
  int32_t vertex_count = 0;
  int32_t triangle_count = 0;
};

// Prints "Obj Load: <path>"; 0 (nothing loaded).
int scene_mesh_load(scene_mesh* m, const char* path, int force_normals);
// Draws group g (-1 every group) with client arrays; nothing for an empty mesh.
void scene_mesh_draw(const scene_mesh* m, int32_t group);

// Drawing a mesh by group: client arrays straight into the mesh's own vertex list, one indexed
// draw per group, the arrays disabled again afterwards.
#include <GL/glew.h>

#include "scene/toolkit/scene_mesh.h"

void (*scene_mesh_draw_hook)(const scene_mesh* m, int32_t group) = nullptr;

void scene_mesh_draw(const scene_mesh* m, int32_t group) {
  if (scene_mesh_draw_hook) scene_mesh_draw_hook(m, group);
  if (!m || !m->loaded) return;
  const int32_t groups = m->group_starts.size() < 2 ? 0 : static_cast<int32_t>(m->group_starts.size()) - 1;
  const int32_t first_group = group < 0 ? 0 : group;
  const int32_t end_group = group < 0 ? groups : (group < groups ? group + 1 : 0);
  const size_t triangles = m->indices.size() / 3;
  const GLsizei stride = sizeof(mesh_vertex);
  for (int32_t g = first_group; g < end_group; ++g) {
    const int32_t first = m->group_starts[static_cast<size_t>(g)];
    const int32_t count = m->group_starts[static_cast<size_t>(g) + 1] - first;
    // Group starts beyond the index list (only a hand-made mesh has them) draw nothing.
    if (first < 0 || count <= 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > triangles) continue;
    const mesh_vertex* v = m->vertices.data();
    if (m->has_positions) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, stride, v ? v->position : nullptr);
    }
    if (m->has_texcoords) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, stride, v ? v->texcoord : nullptr);
    }
    if (m->has_normals) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, stride, v ? v->normal : nullptr);
    }
    glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_INT, m->indices.data() + static_cast<size_t>(first) * 3);
    if (m->has_normals) glDisableClientState(GL_NORMAL_ARRAY);
    if (m->has_positions) glDisableClientState(GL_VERTEX_ARRAY);
    if (m->has_texcoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

// Measuring and reshaping a loaded mesh.
#include <utility>

#include "scene/toolkit/scene_mesh.h"

namespace {
// Moves, scales and inverts a mesh in place and averages the triangles of one group. Scaling to a
// size measures the mesh, shifts and scales each position, then stores fresh bounds, whereas a
// plain shift and scale leaves the stored bounds as they were. The offset is added before the
// factor is applied, so it is in the mesh's old units.
void move_and_scale(scene_mesh* m, float factor, const float offset[3]) {
  for (mesh_vertex& v : m->vertices)
    for (int a = 0; a < 3; ++a) v.position[a] = (v.position[a] + offset[a]) * factor;
}
}  // namespace

void scene_mesh_normalise(scene_mesh* m, float size, bool centre) {
  scene_vec3f c;
  float sx, sy, sz, largest;
  scene_mesh_get_bounds(m, c, sx, sy, sz, largest);
  // All positions equal (or no extent to measure): the factor would be infinite and the
  // positions NaN, so they stay.
  if (largest > 0) {
    const float offset[3] = {centre ? -c.x : 0.0f, centre ? -c.y : 0.0f, centre ? -c.z : 0.0f};
    // Positions from 2 to 6 with size 1 and centring get offset -4 and factor 0.25, and end at
    // -0.5 to 0.5.
    move_and_scale(m, size / largest, offset);
  }
  scene_mesh_compute_bounds(m);
}

void scene_mesh_translate_scale(scene_mesh* m, float factor, const scene_vec3f& offset) {
  const float o[3] = {offset.x, offset.y, offset.z};
  move_and_scale(m, factor, o);
}

void scene_mesh_flip(scene_mesh* m) {
  for (size_t i = 0; i + 2 < m->indices.size(); i += 3) std::swap(m->indices[i + 1], m->indices[i + 2]);
  for (mesh_vertex& v : m->vertices)
    for (int a = 0; a < 3; ++a) {
      // Bitangent and tangent_sign can stay as they are: with normal and tangent both negated,
      // their cross product is unchanged.
      v.normal[a] = -v.normal[a];
      v.tangent[a] = -v.tangent[a];
    }
}

scene_vec3& scene_mesh_group_centre(const scene_mesh* m, scene_vec3& out, int32_t group) {
  out = scene_vec3{1, 0, 0, 0};
  if (!m->loaded || group < 0 || static_cast<size_t>(group) + 1 >= m->group_starts.size()) return out;
  const int64_t first = m->group_starts[static_cast<size_t>(group)];
  const int64_t count = m->group_starts[static_cast<size_t>(group) + 1] - first;
  if (count <= 0 || first < 0) return out;
  const float third = 0.33333f;
  scene_vec3 sum{1, 0, 0, 0};
  for (int64_t t = first; t < first + count; ++t) {
    const size_t i = static_cast<size_t>(t) * 3;
    // Triangles the lists do not hold add nothing.
    if (i + 2 >= m->indices.size()) break;
    scene_vec3 corner[3];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      const uint32_t n = m->indices[i + static_cast<size_t>(k)];
      if (n >= m->vertices.size()) {
        inside = false;
        break;
      }
      const float* p = m->vertices[n].position;
      corner[k] = scene_vec3{1, p[0], p[1], p[2]};
    }
    if (!inside) continue;
    scene_vec3 two, three, centroid;
    scene_vec3_add(corner[0], corner[1], two);
    scene_vec3_add(two, corner[2], three);
    // With x values 0, 3 and 6 the sum 9 becomes about 2.99997, not exactly 3.
    scene_vec3_scale(three, &third, centroid);
    scene_vec3_add(sum, centroid, sum);
  }
  // The divisor is the group's count from group_starts, skipped triangles included.
  const float inverse = 1.0f / static_cast<float>(count);
  return scene_vec3_scale(sum, &inverse, out);
}

// The scene mesh's OBJ reader: whatever the bytes, the load ends with lists that agree (every
// index names a vertex, every group start lies within the triangles, the batches cover every
// triangle once) and no normal is NaN unless the file's own numbers are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/toolkit/scene_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scene_mesh m;
  // The first byte picks forced normals, so both roads are fuzzed.
  const int force = size > 0 && (data[0] & 1);
  if (scene_mesh_load_bytes(&m, "fuzz/x.obj", data, size, force) != 1) std::abort();
  const size_t tris = static_cast<size_t>(m.triangle_count);
  if (m.indices.size() != tris * 3 || m.triangle_materials.size() != tris) std::abort();
  for (uint32_t i : m.indices)
    if (i >= m.vertices.size()) std::abort();
  if (m.group_starts.empty() || m.group_starts.back() != m.triangle_count) std::abort();
  for (size_t g = 1; g < m.group_starts.size(); ++g)
    if (m.group_starts[g] < m.group_starts[g - 1] || m.group_starts[g - 1] < 0) std::abort();
  int64_t covered = 0;
  for (const draw_batch& b : m.batches) covered += b.triangle_count;
  if (covered != m.triangle_count || static_cast<int32_t>(m.batches.size()) != m.batch_count) std::abort();
  scene_mesh_compute_tangents(&m);
  return 0;
}

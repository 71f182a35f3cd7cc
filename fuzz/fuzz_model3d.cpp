// The ".3d" reader over memory. A loaded model is walked face by face so a corner or normal
// pointing outside its mesh shows up under ASan.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gfx/model3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model mdl{};
  if (mdl_load_3d_mem(data, static_cast<int64_t>(size), &mdl) == 1) {
    volatile float sink = 0;
    for (int32_t i = 0; i < mdl.mesh_count; ++i) {
      const mesh& m = mdl.meshes[i];
      for (int32_t k = 0; k < m.face_count; ++k) {
        const face& f = m.faces[k];
        sink = sink + f.a->x + f.b->y + f.c->z + f.normal->x + f.normal->y + f.normal->z;
        if (!std::isfinite(f.normal->x + f.normal->y + f.normal->z)) __builtin_trap();
      }
      for (int32_t j = 0; j < m.vertex_count; ++j)
        if (!(m.vertices[j].u <= 1.0f && m.vertices[j].v <= 1.0f)) __builtin_trap();
    }
  }
  mdl_free(&mdl);
  return 0;
}

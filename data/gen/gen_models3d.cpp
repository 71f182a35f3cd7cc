// The ".3d" models of the demo data. Shapes have radius 100, the scale the renderer's near and
// far distances (tens to thousands) are made for.
#include "data/gen/gen_models3d.h"

#include "data/gen/gen_writers.h"

bool gen_models3d(const std::string& pack_dir) {
  struct entry {
    const char* name;
    gen_3ds_mesh mesh;
  };
  const entry models[] = {
      {"spectrum/sphere.3d", gen_3ds_sphere(100.0f, 16, 24)},
      {"sormandelix/models/cube.3d", gen_3ds_cube(100.0f)},
      {"sormandelix/models/torus.3d", gen_3ds_torus(100.0f, 35.0f, 32, 16)},
  };
  bool ok = true;
  for (const entry& e : models) ok &= gen_write_file(pack_dir + "/" + e.name, gen_3d({e.mesh}));
  return ok;
}

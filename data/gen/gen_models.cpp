// The engine's triangle models, written as ".3ds" files into the pack folder.
#include "data/gen/gen_models.h"

#include "data/gen/gen_3ds.h"

bool gen_models(const std::string& pack_dir) {
  struct entry {
    const char* name;
    gen_3ds_mesh mesh;
  };
  const entry models[] = {
      {"sormandelix/models/cube.3ds", gen_3ds_cube(1.0f)},
      {"sormandelix/models/torus.3ds", gen_3ds_torus(1.0f, 0.35f, 32, 16)},
      {"sormandelix/models/sphere.3ds", gen_3ds_sphere(1.0f, 16, 24)},
  };
  bool ok = true;
  for (const entry& e : models) ok &= gen_write_file(pack_dir + "/" + e.name, gen_3ds({e.mesh}));
  return ok;
}

// The scene toolkit's MTL reader: any bytes give one group named after the file, whatever the
// keywords, numbers and comments in them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_tempdir.h"
#include "scene/toolkit/objloader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_scene_mtl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("m.mtl", "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  objloader l("m.mtl");
  l.load_materials("m.mtl");
  if (l.groups.size() != 1 || l.groups[0]->name != "m.mtl") std::abort();
  if (l.component < 0 || l.component > 3 || l.mtl_state < 0 || l.mtl_state > 7) std::abort();
  return 0;
}

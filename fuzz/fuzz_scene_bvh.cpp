// The scene toolkit's BVH reader: any bytes load or are refused with fileNotFound, and a loaded
// motion gives every listed joint the root's number of frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_tempdir.h"
#include "scene/toolkit/bvh_motion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_scene_bvh");
  // One limb file exists, so both the found and the missing limb roads are taken.
  std::filesystem::create_directories("Other/obj");
  if (FILE* f = std::fopen("Other/obj/head.obj", "wb")) std::fclose(f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("m.bvh", "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  try {
    bvh_motion m("m.bvh");
    for (const bvh_joint* j : m.joints)
      if (static_cast<int64_t>(j->frames.size()) != m.frame_count || j->frames.empty()) std::abort();
  } catch (const fileNotFound&) {
  }
  return 0;
}

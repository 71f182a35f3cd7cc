// The 3D viewer's model list "3dview/list.txt": entries, comments, sequence lines with their
// durations, then a sequence step of every entry in every row.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/scenes/zq3d/zq3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  zq3d_load_list_text(text.c_str(), static_cast<int32_t>(text.size()));
  for (int32_t m = 0; m < zq3d_model_count; ++m)
    for (int32_t r = 0; r < 4; ++r) {
      zq3d_sequence_step(r, m, 0);
      zq3d_sequence_step(r, m, 123457);
      zq3d_sequence_step(r, m, -5);
    }
  zq3d_list_release();
  return 0;
}

// Karix scene files ("izoload.dat" is the operator's own text): the reader clears the world and
// reads the palette and cells of any text; every filled cell it leaves has an object in
// 1..33 and a colour in 0..31.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/log.h"
#include "sources/generative/karix.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_failed.store(1);
  if (!karix_world) karix_world_init();
  karix_reset(&karix_live);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!karix_world) LLVMFuzzerInitialize(nullptr, nullptr);
  if (!karix_world || size > (1 << 20)) return 0;
  karix_read_scene(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  for (int32_t r = 0; r < karix_rows; ++r) {
    if (!karix_row_used(r)) continue;
    for (int32_t x = 0; x < 256; ++x) {
      const karix_cell& c = karix_world[int64_t{r} * 256 + x];
      if (c.obj && (c.obj < 1 || c.obj > 33 || c.col < 0 || c.col > 31)) std::abort();
    }
  }
  return 0;
}

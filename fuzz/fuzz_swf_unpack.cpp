// Packed Flash movies measured before the player gets them: any bytes give a length within
// the limit (or -1), whatever their zlib or LZMA stream holds.
#include <cstddef>
#include <cstdint>

#include "platform/plat_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t limit = 1 << 20;
  const int64_t n = plat_swf_unpacked_length(data, size, limit);
  if (n > limit + 1) __builtin_trap();
  return 0;
}

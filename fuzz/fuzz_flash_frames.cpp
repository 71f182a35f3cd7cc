// Picture bands as the browser's page sends them (base64 of pixel runs): any text decodes into
// its band or is refused, and nothing is written past the band.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/plat_flash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the band's size; the rest is the text.
  if (size == 0) return 0;
  const size_t n = data[0] * 7u + 1;
  std::vector<uint32_t> band(n);
  plat_flash_decode_band(reinterpret_cast<const char*>(data + 1), size - 1, band.data(), n);
  return 0;
}

// The TGA decoder over memory, under both the loose-file and the pack rules.
#include <cstddef>
#include <cstdint>

#include "core/mem.h"
#include "gfx/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int from_pack = 0; from_pack < 2; ++from_pack) {
    image img{};
    if (img_decode_tga_mem(data, size, &img, from_pack) == 0) {
      // Touch every pixel byte so a short block shows up under ASan.
      const int64_t n = img_bytes(&img);
      volatile uint8_t sink = 0;
      for (int64_t i = 0; i < n; ++i) sink = static_cast<uint8_t>(sink + img.pixels[i]);
    }
    mem_free(img.pixels, 0);
    mem_free(img.palette_channels, 0);
    mem_free(img.palette_rgb, 0);
  }
  return 0;
}

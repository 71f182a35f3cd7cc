// The stb_image path with the engine's channel handling, then a resample of the result, as
// the loader does when a size is asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <stb/stb_image.h>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/picture.h"
#include "gfx/scale.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures above 4 M pixels only measure allocation speed; the 16384 cap is tested elsewhere.
  int w = 0, h = 0, n = 0;
  if (size < (1u << 30) && stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &n) &&
      static_cast<int64_t>(w) * std::llabs(h) > (1 << 22))  // top-down BMP: h < 0
    return 0;
  image img{};
  if (img_decode_stb_mem(data, size, &img) == 0) {
    if (img.kind == 1) {
      std::vector<uint8_t> out(7 * 5);
      gfx_scale_bilinear8(out.data(), 7, 5, img.pixels, img.width, img.height, 0, 0);
    } else {
      std::vector<uint32_t> out(7 * 5);
      gfx_scale_bilinear(out.data(), 7, 5, reinterpret_cast<const uint32_t*>(img.pixels),
                         img.width, img.height, 0, 0);
    }
  }
  mem_free(img.pixels, 0);
  return 0;
}

// The JPEG decoder from memory: errors must come back as a failed load, never a crash or leak.
#include <cstddef>
#include <cstdint>

#include "core/mem.h"
#include "gfx/jpeg.h"

namespace {
// The loader weighs a Huffman-coded picture against its bytes before decoding, so a fuzzer's
// few kilobytes hold no large one. The arithmetic coder can give thousands of blocks a bit:
// its frame headers asking for more than 4 M pixels only measure how fast memory is zeroed.
bool frame_too_big(const uint8_t* d, size_t n) {
  for (size_t i = 0; i + 8 < n; ++i) {
    if (d[i] != 0xFF) continue;
    const uint8_t m = d[i + 1];
    if (m >= 0xC9 && m <= 0xCF && m != 0xCC) {
      const uint32_t h = d[i + 5] << 8 | d[i + 6], w = d[i + 7] << 8 | d[i + 8];
      if (static_cast<uint64_t>(w) * h > (1u << 22)) return true;
    }
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (frame_too_big(data, size)) return 0;
  image img{};
  if (img_load_jpeg_mem(data, size, &img) == 1) {
    const int64_t n = img_bytes(&img);
    volatile uint8_t sink = 0;
    for (int64_t i = 0; i < n; ++i) sink = static_cast<uint8_t>(sink + img.pixels[i]);
  }
  mem_free(img.pixels, 0);
  return 0;
}

/*
 * Copies or blends whole frames of 32-bit pixels and keeps no state between calls. The remap
 * fetches each pixel through a table of byte offsets, while both field kernels run one shared
 * routine that differs only in the first row kept. For the field kernels src and dst must not
 * overlap, since rows go over with memcpy.
 */
#include "sources/media/clip_kernels.h"

#include <cstring>

void clip_remap_frame(const uint32_t* src, int64_t src_bytes, uint32_t* dst, const int32_t* table,
                     int64_t pixels) {
  const auto* base = reinterpret_cast<const uint8_t*>(src);
  for (int64_t i = 0; i < pixels; ++i) {
    int64_t off = table[i];
    if (off < 0 || off + 4 > src_bytes) off = 0;
    uint32_t v;
    std::memcpy(&v, base + off, 4);
    dst[i] = v;
  }
}

namespace {
// Halving before adding keeps a byte from carrying into the next: 255 and 255 give 127 + 127 =
// 254. The mask drops the bit shifted in from the byte above.
inline uint32_t half_sum(uint32_t a, uint32_t b) {
  return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
}

void split(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t first) {
  const size_t w = static_cast<size_t>(width);
  for (int32_t y = first; y < height; y += 2)
    std::memcpy(dst + y * w, src + y * w, w * 4);
  for (int32_t y = first + 1; y + 1 < height; y += 2) {
    const uint32_t* a = src + (y - 1) * w;
    const uint32_t* b = src + (y + 1) * w;
    uint32_t* d = dst + y * w;
    for (size_t x = 0; x < w; ++x) d[x] = half_sum(a[x], b[x]);
  }
  // The row before the first kept one has a neighbour on one side only: it repeats it.
  if (first == 1 && height > 1) std::memcpy(dst, src + w, w * 4);
}
}  // namespace

void clip_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  split(src, dst, width, height, 0);
}

void clip_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  split(src, dst, width, height, 1);
}

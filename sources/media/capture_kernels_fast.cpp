// The YUV converters as plain arithmetic the compiler vectorises: each table entry is the
// product it stands for, and a clamp of the shifted sum equals the clamp table's entry, so
// the bytes are the references' (tests compare them on random frames).
#include <cstdint>

#include "gfx/kernel_clones.h"
#include "sources/media/capture_kernels.h"

namespace {
inline uint32_t clamp8(int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One pixel merged into a destination word whose fourth byte stays.
inline uint32_t pixel(uint32_t old, int32_t l, int32_t cb, int32_t cg, int32_t cr) {
  return (old & 0xFF000000u) | clamp8((l + cb) >> 16) | (clamp8((l - cg) >> 16) << 8) |
         (clamp8((l + cr) >> 16) << 16);
}

template <int Y0, int U, int Y1, int V>
SORM_CLONES void packed(const uint8_t* __restrict src, uint32_t* __restrict dst, int64_t pairs) {
  for (int64_t i = 0; i < pairs; ++i) {
    const uint8_t* s = src + 4 * i;
    const int32_t u = s[U] - 128, v = s[V] - 128;
    const int32_t cb = 132201 * u, cg = 25675 * u + 53279 * v, cr = 104597 * v;
    const int32_t l0 = 76309 * (s[Y0] - 16), l1 = 76309 * (s[Y1] - 16);
    dst[2 * i] = pixel(dst[2 * i], l0, cb, cg, cr);
    dst[2 * i + 1] = pixel(dst[2 * i + 1], l1, cb, cg, cr);
  }
}

SORM_CLONES void i420_rows(const uint8_t* __restrict y0, const uint8_t* __restrict y1,
                           const uint8_t* __restrict up, const uint8_t* __restrict vp,
                           uint32_t* __restrict d0, uint32_t* __restrict d1, int32_t pairs) {
  for (int32_t i = 0; i < pairs; ++i) {
    const int32_t u = up[i] - 128, v = vp[i] - 128;
    const int32_t cb = 132201 * u, cg = 25675 * u + 53279 * v, cr = 104597 * v;
    d0[2 * i] = pixel(d0[2 * i], 76309 * (y0[2 * i] - 16), cb, cg, cr);
    d0[2 * i + 1] = pixel(d0[2 * i + 1], 76309 * (y0[2 * i + 1] - 16), cb, cg, cr);
    d1[2 * i] = pixel(d1[2 * i], 76309 * (y1[2 * i] - 16), cb, cg, cr);
    d1[2 * i + 1] = pixel(d1[2 * i + 1], 76309 * (y1[2 * i + 1] - 16), cb, cg, cr);
  }
}
}  // namespace

void cap_yuv422_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height,
                         uint8_t uyvy) {
  if (width <= 0 || height <= 0) return;
  const int64_t pairs = static_cast<int64_t>(width / 2) * height;
  if (uyvy)
    packed<1, 0, 3, 2>(src, dst, pairs);
  else
    packed<0, 1, 2, 3>(src, dst, pairs);
}

void cap_i420_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const int64_t w = width, h = height;
  const uint8_t* up = src + w * h;
  const uint8_t* vp = up + (w / 2) * (h / 2);
  const int32_t pairs = width / 2;
  // The chroma planes run on across row pairs (they are not rewound).
  for (int64_t k = 0; k < h / 2; ++k, up += pairs, vp += pairs) {
    const uint8_t* y0 = src + (2 * k) * w;
    i420_rows(y0, y0 + w, up, vp, dst + (h - 1 - 2 * k) * w, dst + (h - 2 - 2 * k) * w, pairs);
  }
}

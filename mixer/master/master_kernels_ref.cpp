// Plain forms of the master stage's per-pixel loops, byte by byte as the formulas read.
#include <algorithm>

#include "gfx/coltab.h"
#include "mixer/master/master_kernels.h"

namespace {
inline const uint8_t* bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }
inline uint8_t* bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
// Maps the buffer pixel's brightness to a coltab row. Strength is held to 127 and the average is
// at most 255, so the result stays in 0..127 and 127 - L is a valid row as well. Strength 64 with
// a byte sum of 300 gives 64 x 100 / 255 = 25.
inline int32_t blur_row(int32_t strength, int sum) {
  strength = std::clamp(strength, 0, 127);
  return strength * (sum / 3) / 255;
}
}  // namespace

void mix_lut3_apply_ref(uint32_t* dst, const uint32_t* src, const uint8_t lut[3][256],
                        int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* s = bytes(src + i);
    uint8_t* d = bytes(dst + i);
    const uint8_t b = s[0], g = s[1], r = s[2];
    d[0] = lut[0][b];
    d[1] = lut[1][g];
    d[2] = lut[2][r];
  }
}

void mix_grey_apply_ref(uint32_t* dst, const uint32_t* src, const uint8_t grey[768], int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* s = bytes(src + i);
    // The largest sum is 765, inside the 768 entries.
    const uint8_t v = grey[s[0] + s[1] + s[2]];
    uint8_t* d = bytes(dst + i);
    d[0] = d[1] = d[2] = v;
    d[3] = 0;
  }
}

void mix_distort_mix_ref(uint32_t* dst, const uint32_t* const aged[17], const uint8_t* plane,
                         int64_t n, int jump) {
  for (int64_t i = 0; i < n; ++i) {
    const int m = plane[i] / 16, f = plane[i] % 16;
    const uint8_t* a = bytes(aged[m] + i);
    if (jump) {
      dst[i] = aged[m][i];
      continue;
    }
    // Delay 255 gives m = 15, so m + 1 reaches at most 16, the last entry of aged.
    const uint8_t* b = bytes(aged[m + 1] + i);
    uint8_t out[4];
    for (int c = 0; c < 4; ++c) {
      // With a = 10, b = 5 and f = 8 the product is -40. Plain division would give -2; the step
      // below is -((40 + 15) / 16) = -3, so the byte becomes 7.
      const int diff = (b[c] - a[c]) * f;
      // floor division by 16, also for negative differences
      const int step = diff >= 0 ? diff / 16 : -((-diff + 15) / 16);
      out[c] = static_cast<uint8_t>(a[c] + step);
    }
    uint8_t* d = bytes(dst + i);
    for (int c = 0; c < 4; ++c) d[c] = out[c];
  }
}

void mix_blur_lumasatur_px_ref(uint32_t* buf, const uint32_t* frame, int32_t strength,
                               int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* w = bytes(buf + i);
    const uint8_t* c = bytes(frame + i);
    // L is taken before the loop overwrites the bytes it is summed from, so all three channels use
    // the same row.
    const int L = blur_row(strength, w[0] + w[1] + w[2]);
    for (int k = 0; k < 3; ++k) w[k] = static_cast<uint8_t>(std::min(255, c[k] + coltab[L * 256 + w[k]]));
  }
}

void mix_blur_luma_px_ref(uint32_t* buf, const uint32_t* frame, int32_t strength, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* w = bytes(buf + i);
    const uint8_t* c = bytes(frame + i);
    const int L = blur_row(strength, w[0] + w[1] + w[2]);
    for (int k = 0; k < 3; ++k)
      w[k] = static_cast<uint8_t>(coltab[L * 256 + w[k]] + coltab[(127 - L) * 256 + c[k]]);
  }
}

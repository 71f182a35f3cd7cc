// Fast forms of the master stage's per-pixel loops. The table lookups work on whole 32-bit
// words; the time blend runs the four bytes of a pixel as two 16-bit lanes pairs:
// A + floor((B - A) x f / 16) equals (A x (16 - f) + B x f) >> 4, which stays below 4096.
#include <algorithm>

#include "gfx/coltab.h"
#include "gfx/kernel_clones.h"
#include "mixer/master/master_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MIX_HAVE_VBMI 1
#define MIX_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

int32_t mix_lut3_permutes = 1;

namespace {
bool lut3_is_identity(const uint8_t lut[3][256]) {
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      if (lut[c][v] != v) return false;
  return true;
}

#ifdef MIX_HAVE_VBMI
bool has_vbmi() {
  static const bool ok = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return ok && mix_lut3_permutes;
}

// A 256-entry byte table is four registers; 64 bytes look up in two permutes and a blend on
// their top bit. Each table runs over all bytes, the byte's place in its pixel picks the result.
MIX_VBMI int64_t lut3_vbmi(uint32_t* dst, const uint32_t* src, const uint8_t lut[3][256], int64_t n) {
  __m512i t[3][4];
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 4; ++q) t[c][q] = _mm512_loadu_si512(lut[c] + 64 * q);
  constexpr __mmask64 kG = 0x2222222222222222ull, kR = 0x4444444444444444ull;
  constexpr __mmask64 kRgb = 0x7777777777777777ull;  // the fourth byte of dst stays
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_loadu_si512(src + i);
    const __mmask64 top = _mm512_movepi8_mask(v);
    __m512i look[3];
    for (int c = 0; c < 3; ++c)
      look[c] = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t[c][0], v, t[c][1]),
                                       _mm512_permutex2var_epi8(t[c][2], v, t[c][3]));
    const __m512i bg = _mm512_mask_blend_epi8(kG, look[0], look[1]);
    _mm512_mask_storeu_epi8(dst + i, kRgb, _mm512_mask_blend_epi8(kR, bg, look[2]));
  }
  return i;
}
#endif
}  // namespace

void mix_lut3_apply(uint32_t* dst, const uint32_t* src, const uint8_t lut[3][256], int64_t n) {
  // Neutral settings give tables that change nothing: a masked copy, at the speed of memory,
  // instead of three lookups a pixel.
  if (lut3_is_identity(lut)) {
    for (int64_t i = 0; i < n; ++i) dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
    return;
  }
#ifdef MIX_HAVE_VBMI
  if (has_vbmi()) {
    const int64_t done = lut3_vbmi(dst, src, lut, n);
    dst += done;
    src += done;
    n -= done;
  }
#endif
  const uint8_t* lb = lut[0];
  const uint8_t* lg = lut[1];
  const uint8_t* lr = lut[2];
  int64_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const uint32_t p0 = src[i], p1 = src[i + 1];
    const uint32_t q0 = static_cast<uint32_t>(lb[p0 & 255]) |
                        static_cast<uint32_t>(lg[(p0 >> 8) & 255]) << 8 |
                        static_cast<uint32_t>(lr[(p0 >> 16) & 255]) << 16;
    const uint32_t q1 = static_cast<uint32_t>(lb[p1 & 255]) |
                        static_cast<uint32_t>(lg[(p1 >> 8) & 255]) << 8 |
                        static_cast<uint32_t>(lr[(p1 >> 16) & 255]) << 16;
    dst[i] = (dst[i] & 0xFF000000u) | q0;
    dst[i + 1] = (dst[i + 1] & 0xFF000000u) | q1;
  }
  if (i < n) mix_lut3_apply_ref(dst + i, src + i, lut, n - i);
}

void mix_grey_apply(uint32_t* dst, const uint32_t* src, const uint8_t grey[768], int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = src[i];
    const uint32_t v = grey[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
    dst[i] = v * 0x010101u;
  }
}

namespace {
constexpr int kRun = 16;  // pixels a run that shares one pair of frames takes in one go

inline uint32_t blend_px(uint32_t a, uint32_t b, uint32_t f) {
  constexpr uint32_t M = 0x00FF00FFu;
  const uint32_t g = 16 - f;
  const uint32_t lo = (((a & M) * g + (b & M) * f) >> 4) & M;
  const uint32_t hi = ((((a >> 8) & M) * g + ((b >> 8) & M) * f) >> 4) & M;
  return lo | hi << 8;
}

// 1 when the run's delays all name the same frame pair (same upper four bits).
inline bool same_pair(const uint8_t* p) {
  uint8_t diff = 0;
  for (int k = 1; k < kRun; ++k) diff |= static_cast<uint8_t>(p[k] ^ p[0]);
  return diff < 16;
}
}  // namespace

SORM_CLONES void mix_distort_mix(uint32_t* dst, const uint32_t* const aged[17],
                                 const uint8_t* plane, int64_t n, int jump) {
  int64_t i = 0;
  for (; i + kRun <= n; i += kRun) {
    const uint8_t* p = plane + i;
    if (same_pair(p)) {
      const int m = p[0] >> 4;
      if (jump) {
        const uint32_t* a = aged[m] + i;
        for (int k = 0; k < kRun; ++k) dst[i + k] = a[k];
      } else {
        // One pair of frames for the whole run: a plain loop the compiler vectorises.
        const uint32_t* __restrict a = aged[m] + i;
        const uint32_t* __restrict b = aged[m + 1] + i;
        uint32_t* __restrict d = dst + i;
        for (int k = 0; k < kRun; ++k) d[k] = blend_px(a[k], b[k], p[k] & 15u);
      }
      continue;
    }
    // Delays that change within the run: f = 0 blends to A itself, so no branch is needed.
    if (jump) {
      for (int k = 0; k < kRun; ++k) dst[i + k] = aged[p[k] >> 4][i + k];
    } else {
      for (int k = 0; k < kRun; ++k) {
        const uint32_t m = p[k] >> 4;
        dst[i + k] = blend_px(aged[m][i + k], aged[m + 1][i + k], p[k] & 15u);
      }
    }
  }
  for (; i < n; ++i) {
    const uint32_t d = plane[i], m = d >> 4, f = d & 15;
    const uint32_t a = aged[m][i];
    dst[i] = jump || !f ? a : blend_px(a, aged[m + 1][i], f);
  }
}

namespace {
// Row offsets into coltab for every buffer brightness sum 0..767.
void blur_rows(int32_t strength, int32_t rows[768]) {
  strength = std::clamp(strength, 0, 127);
  for (int s = 0; s < 768; ++s) rows[s] = strength * (s / 3) / 255 * 256;
}
}  // namespace

void mix_blur_lumasatur_px(uint32_t* buf, const uint32_t* frame, int32_t strength, int64_t n) {
  int32_t rows[768];
  blur_rows(strength, rows);
  const uint8_t* ct = coltab;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t w = buf[i], c = frame[i];
    const uint32_t wb = w & 255, wg = (w >> 8) & 255, wr = (w >> 16) & 255;
    const uint8_t* row = ct + rows[wb + wg + wr];
    const uint32_t b = std::min<uint32_t>(255, (c & 255) + row[wb]);
    const uint32_t g = std::min<uint32_t>(255, ((c >> 8) & 255) + row[wg]);
    const uint32_t r = std::min<uint32_t>(255, ((c >> 16) & 255) + row[wr]);
    buf[i] = (w & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

void mix_blur_luma_px(uint32_t* buf, const uint32_t* frame, int32_t strength, int64_t n) {
  int32_t rows[768];
  blur_rows(strength, rows);
  const uint8_t* ct = coltab;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t w = buf[i], c = frame[i];
    const uint32_t wb = w & 255, wg = (w >> 8) & 255, wr = (w >> 16) & 255;
    const int32_t off = rows[wb + wg + wr];
    const uint8_t* rw = ct + off;
    const uint8_t* rc = ct + (127 * 256 - off);
    const uint32_t b = rw[wb] + rc[c & 255];
    const uint32_t g = rw[wg] + rc[(c >> 8) & 255];
    const uint32_t r = rw[wr] + rc[(c >> 16) & 255];
    buf[i] = (w & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

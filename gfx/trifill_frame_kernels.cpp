#include "gfx/trifill_frame_kernels.h"

#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"
#include "gfx/kernel_clones.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TINT_HAVE_VBMI 1
#define TINT_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

namespace {
#ifdef TINT_HAVE_VBMI
bool tint_permutes() {
  static const bool ok = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return ok;
}

// One channel byte of every pixel of v looked up in its 256-byte table t (four registers): two
// permutes of 128 bytes and a blend on the byte's top bit.
TINT_VBMI inline __m512i lookup(__m512i v, __mmask64 top, const __m512i* t) {
  return _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t[0], v, t[1]), _mm512_permutex2var_epi8(t[2], v, t[3]));
}

TINT_VBMI inline __m512i tint16(__m512i v, const __m512i* tb, const __m512i* tg, const __m512i* tr) {
  constexpr __mmask64 kB = 0x1111111111111111ull, kG = 0x2222222222222222ull, kR = 0x4444444444444444ull;
  const __mmask64 top = _mm512_movepi8_mask(v);
  return _mm512_or_si512(_mm512_or_si512(_mm512_maskz_mov_epi8(kB, lookup(v, top, tb)), _mm512_maskz_mov_epi8(kG, lookup(v, top, tg))),
                         _mm512_maskz_mov_epi8(kR, lookup(v, top, tr)));
}

// 16 pixels a step, the last few under a mask; the fourth byte becomes 0.
TINT_VBMI void tint_vbmi(uint32_t* dst, int32_t n, const span_tint_tables* t) {
  __m512i tb[4], tg[4], tr[4];
  for (int k = 0; k < 4; ++k) {
    tb[k] = _mm512_loadu_si512(t->bytes_b + 64 * k);
    tg[k] = _mm512_loadu_si512(t->bytes_g + 64 * k);
    tr[k] = _mm512_loadu_si512(t->bytes_r + 64 * k);
  }
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) _mm512_storeu_si512(dst + i, tint16(_mm512_loadu_si512(dst + i), tb, tg, tr));
  if (i < n) {
    const __mmask64 k = (1ull << (4 * (n - i))) - 1;
    _mm512_mask_storeu_epi8(dst + i, k, tint16(_mm512_maskz_loadu_epi8(k, dst + i), tb, tg, tr));
  }
}

#define TINT_BW __attribute__((target("avx512f,avx512bw")))
bool tint_multiplies() {
  static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return ok;
}

// The rule's v x k / 127 rounded down for the words of x = v x k (at most 255 x 127): the high
// half of x x 33027 shifted down 6 is exact there.
TINT_BW inline __m512i scale_words(__m512i words, __m512i k) {
  const __m512i x = _mm512_mullo_epi16(words, k);
  constexpr uint16_t magic = 33027;
  return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(static_cast<short>(magic))), 6);
}

// 16 pixels: each byte widened to a word, scaled by its channel's row (row 0 for the fourth
// byte, which so becomes 0), packed back.
TINT_BW inline __m512i tint16_worked(__m512i v, __m512i k) {
  const __m512i zero = _mm512_setzero_si512();
  return _mm512_packus_epi16(scale_words(_mm512_unpacklo_epi8(v, zero), k),
                             scale_words(_mm512_unpackhi_epi8(v, zero), k));
}

TINT_BW void tint_worked(uint32_t* dst, int32_t n, uint64_t scale) {
  const __m512i k = _mm512_set1_epi64(static_cast<long long>(scale));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) _mm512_storeu_si512(dst + i, tint16_worked(_mm512_loadu_si512(dst + i), k));
  if (i < n) {
    const __mmask16 m = static_cast<__mmask16>((1u << (n - i)) - 1);
    _mm512_mask_storeu_epi32(dst + i, m, tint16_worked(_mm512_maskz_loadu_epi32(m, dst + i), k));
  }
}
#endif
}  // namespace

void span_frame_blend_ref(uint32_t* dst, const uint32_t* src, int32_t n, int32_t level) {
  const uint8_t* col = coltab + level * 256;
  const uint8_t* keep = coltab + (127 - level) * 256;
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
  for (int32_t i = 0; i < n; ++i, d += 4, s += 4) {
    d[0] = static_cast<uint8_t>(col[s[0]] + keep[d[0]]);
    d[1] = static_cast<uint8_t>(col[s[1]] + keep[d[1]]);
    d[2] = static_cast<uint8_t>(col[s[2]] + keep[d[2]]);
    d[3] = 255;
  }
}

SORM_CLONES void span_frame_blend(uint32_t* dst, const uint32_t* src, int32_t n, int32_t level) {
  const uint8_t* col = coltab + level * 256;
  const uint8_t* keep = coltab + (127 - level) * 256;
  // Whole-word loads and one store per pixel instead of four byte stores.
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t s = src[i], d = dst[i];
    const uint32_t b = (col[s & 255] + keep[d & 255]) & 255u;
    const uint32_t g = (col[(s >> 8) & 255] + keep[(d >> 8) & 255]) & 255u;
    const uint32_t r = (col[(s >> 16) & 255] + keep[(d >> 16) & 255]) & 255u;
    dst[i] = 0xff000000u | r << 16 | g << 8 | b;
  }
}

void span_tint_ref(uint32_t* dst, int32_t n, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t* rb = coltab + (b >> 1) * 256;
  const uint8_t* rg = coltab + (g >> 1) * 256;
  const uint8_t* rr = coltab + (r >> 1) * 256;
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  for (int32_t i = 0; i < n; ++i, d += 4) {
    d[0] = rb[d[0]];
    d[1] = rg[d[1]];
    d[2] = rr[d[2]];
    d[3] = 0;
  }
}

void span_tint_tables_build(span_tint_tables* t, uint8_t r, uint8_t g, uint8_t b) {
  t->worked = false;
  t->scale = 0;
#ifdef TINT_HAVE_VBMI
  if (tint_multiplies() && coltab_rows_follow_formula(b >> 1, 1) && coltab_rows_follow_formula(g >> 1, 1) &&
      coltab_rows_follow_formula(r >> 1, 1)) {
    t->worked = true;
    t->scale = static_cast<uint64_t>(b >> 1) | static_cast<uint64_t>(g >> 1) << 16 | static_cast<uint64_t>(r >> 1) << 32;
    return;
  }
#endif
  const uint8_t* rb = coltab + (b >> 1) * 256;
  const uint8_t* rg = coltab + (g >> 1) * 256;
  const uint8_t* rr = coltab + (r >> 1) * 256;
  for (int v = 0; v < 256; ++v) {
    t->b[v] = rb[v];
    t->g[v] = static_cast<uint32_t>(rg[v]) << 8;
    t->r[v] = static_cast<uint32_t>(rr[v]) << 16;
    t->bytes_b[v] = rb[v];
    t->bytes_g[v] = rg[v];
    t->bytes_r[v] = rr[v];
  }
}

SORM_CLONES void span_tint(uint32_t* dst, int32_t n, const span_tint_tables* t) {
#ifdef TINT_HAVE_VBMI
  if (t->worked) {
    if (n > 0) tint_worked(dst, n, t->scale);
    return;
  }
  // Below a few pixels loading the twelve table registers costs more than the lookups.
  if (n >= 8 && tint_permutes()) {
    tint_vbmi(dst, n, t);
    return;
  }
#endif
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = dst[i];
    dst[i] = t->r[(p >> 16) & 255] | t->g[(p >> 8) & 255] | t->b[p & 255];
  }
}

// Sixteen-lane ring sums on a byte plane for the blurs whose ring radius follows each byte
// (luma blur per channel, emboss blur): eight points at distance g from (x, y), a step kept
// only where it stays inside the frame, each point's byte divided by 8. The two points on the
// pixel's own row come from a window of that row with byte permutes; the six on other rows are
// gathered, three a side, and a side whose sixteen lanes all stay on the own row skips its
// gathers. The gathers are what the blurs spend their time on, so each one saved counts.
// x86-64 with AVX-512 VBMI only; callers check `ring16_cpu` first.
#pragma once
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

#include "gfx/avx512_quiet.h"

SORM_AVX512_QUIET_BEGIN

#define RING16_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

inline bool ring16_cpu() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return yes;
}

// Byte c of pixels i0 .. i1 - 1 into a byte plane, sixteen a step.
RING16_TARGET inline void ring16_plane_bytes(uint8_t* plane, const uint32_t* src, int64_t i0, int64_t i1, int c) {
  const __m128i sh = _mm_cvtsi32_si128(8 * c);
  int64_t i = i0;
  for (; i + 16 <= i1; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + i), _mm512_cvtepi32_epi8(_mm512_srl_epi32(_mm512_loadu_si512(src + i), sh)));
  for (; i < i1; ++i) plane[i] = static_cast<uint8_t>(src[i] >> (8 * c));
}

// Bytes x - 256 .. x + 319 of one plane row of width w as nine 64-byte blocks (a tenth of
// zeros pairs the last); bytes outside the row read as 0 and are never picked.
struct ring16_window {
  __m512i b[10];
};
RING16_TARGET __attribute__((always_inline)) inline void ring16_window_load(ring16_window& win, const uint8_t* row, int32_t x, int32_t w) {
  for (int k = 0; k < 9; ++k) {
    const int32_t s0 = x - 256 + 64 * k;
    uint64_t m = ~0ull;
    if (s0 < 0) m = s0 <= -64 ? 0 : ~0ull << -s0;
    if (s0 + 64 > w) m &= s0 >= w ? 0 : ~0ull >> (s0 + 64 - w);
    // Masked-off bytes are not read, so the window may hang over the plane's ends.
    win.b[k] = _mm512_maskz_loadu_epi8(m, row + s0);
  }
  win.b[9] = _mm512_setzero_si512();
}

// The window's byte at index wi in each 32-bit lane: wi lies in blocks `first` .. `first` + 5
// (three pairs). The permutes also fill the lanes' upper bytes, which callers drop.
RING16_TARGET inline __m512i ring16_window_at(const ring16_window& win, __m512i wi, int first) {
  const __m512i low = _mm512_and_si512(wi, _mm512_set1_epi32(127));
  const __m512i pair = _mm512_srli_epi32(wi, 7);
  __m512i res = _mm512_permutex2var_epi8(win.b[first], low, win.b[first + 1]);
  for (int p = 1; p < 3; ++p) {
    const __m512i t = _mm512_permutex2var_epi8(win.b[first + 2 * p], low, win.b[first + 2 * p + 1]);
    res = _mm512_mask_mov_epi32(res, _mm512_cmpeq_epi32_mask(pair, _mm512_set1_epi32(first / 2 + p)), t);
  }
  return res;
}

// Each lane's low byte divided by 8 (the upper bytes dropped).
RING16_TARGET inline __m512i ring16_eighth(__m512i v) {
  return _mm512_and_si512(_mm512_srli_epi32(v, 3), _mm512_set1_epi32(31));
}

// The ring sum of pixels x .. x + 15 of row y at distances g (0 .. 255), w x h plane; `win`
// holds row y's window loaded at x0 (x0 <= x, x + 16 <= x0 + 64).
RING16_TARGET inline __m512i ring16_sum(const uint8_t* plane, const ring16_window& win, int32_t x0, int32_t x,
                                        int32_t y, __m512i g, int32_t w, int32_t h) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i xs = _mm512_add_epi32(_mm512_set1_epi32(x), lane);
  const __m512i room_r = _mm512_sub_epi32(_mm512_set1_epi32(w - 1), xs);
  const __m512i lo = _mm512_maskz_mov_epi32(_mm512_cmple_epi32_mask(g, xs), g);
  const __m512i ro = _mm512_maskz_mov_epi32(_mm512_cmple_epi32_mask(g, room_r), g);
  const __m512i wv = _mm512_set1_epi32(w);
  const __m512i uo = _mm512_mullo_epi32(_mm512_maskz_mov_epi32(_mm512_cmple_epi32_mask(g, _mm512_set1_epi32(y)), g), wv);
  const __m512i doo =
      _mm512_mullo_epi32(_mm512_maskz_mov_epi32(_mm512_cmple_epi32_mask(g, _mm512_set1_epi32(h - 1 - y)), g), wv);
  const __m512i il = _mm512_sub_epi32(xs, lo), ir = _mm512_add_epi32(xs, ro);
  const __m512i wx = _mm512_add_epi32(lane, _mm512_set1_epi32(x - x0 + 256));
  const uint8_t* mid = plane + static_cast<int64_t>(y) * w;
  const int* base = reinterpret_cast<const int*>(mid);
  // Left points lie at window bytes 1 .. 319 (blocks 0 .. 4), right ones at 256 .. 574 (4 .. 8).
  const __m512i left = ring16_window_at(win, _mm512_sub_epi32(wx, lo), 0);
  const __m512i right = ring16_window_at(win, _mm512_add_epi32(wx, ro), 4);
  const __m512i centre = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + x)));
  // A lane whose up (down) step falls back to its own row finds those three points on the row
  // already. A gather costs the same with lanes masked off, so sixteen such lanes skip it (a
  // radius of 0, flat areas at small sizes).
  const __mmask16 up = _mm512_test_epi32_mask(uo, uo), dn = _mm512_test_epi32_mask(doo, doo);
  __m512i uc = centre, ul = left, ur = right, dc = centre, dl = left, dr = right;
  if (up) {
    uc = _mm512_mask_i32gather_epi32(centre, up, _mm512_sub_epi32(xs, uo), base, 1);
    ul = _mm512_mask_i32gather_epi32(left, up, _mm512_sub_epi32(il, uo), base, 1);
    ur = _mm512_mask_i32gather_epi32(right, up, _mm512_sub_epi32(ir, uo), base, 1);
  }
  if (dn) {
    dc = _mm512_mask_i32gather_epi32(centre, dn, _mm512_add_epi32(xs, doo), base, 1);
    dl = _mm512_mask_i32gather_epi32(left, dn, _mm512_add_epi32(il, doo), base, 1);
    dr = _mm512_mask_i32gather_epi32(right, dn, _mm512_add_epi32(ir, doo), base, 1);
  }
  const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(ring16_eighth(left), ring16_eighth(right)),
                                       _mm512_add_epi32(_mm512_add_epi32(ring16_eighth(uc), ring16_eighth(dc)),
                                                        _mm512_add_epi32(ring16_eighth(ul), ring16_eighth(ur))));
  return _mm512_add_epi32(sum, _mm512_add_epi32(ring16_eighth(dl), ring16_eighth(dr)));
}
SORM_AVX512_QUIET_END
#endif

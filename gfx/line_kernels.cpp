#include "gfx/line_kernels.h"

#include <cstdint>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// The walk's shape: along x (near and far pixel in rows minor and minor + 1) or along y (near
// and far pixel side by side), the major coordinate start + k for k = 0 .. n, the minor one
// a = m0 x 65536 + k x s.
struct walk_shape {
  bool x_major;
  int32_t start, n, m0, m1;
  int64_t s;
};

walk_shape shape_of(const line_aa_job& j) {
  int32_t x0 = j.x0, y0 = j.y0, x1 = j.x1, y1 = j.y1;
  const int32_t dx = x1 - x0, dy = y1 - y0;
  walk_shape w{};
  w.x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  int32_t& m1 = w.m1;
  if (w.x_major) {
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    w.start = x0, w.n = x1 - x0, w.m0 = y0, m1 = y1;
  } else {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    w.start = y0, w.n = y1 - y0, w.m0 = x0, m1 = x1;
  }
  if (!w.n || m1 == w.m0) return w;
  const int64_t rise = static_cast<int64_t>(m1) * 65536 - static_cast<int64_t>(w.m0) * 65536;
  // The same quotient (both truncate toward zero); the narrow division is the quicker one.
  w.s = rise >= INT32_MIN && rise <= INT32_MAX ? static_cast<int32_t>(rise) / w.n : rise / w.n;
  return w;
}

// Index of the last step (k = skip + i x step at most n).
inline int64_t last_index(const walk_shape& w, int32_t skip, int32_t step) {
  return step == 1 ? int64_t{w.n} - skip : (int64_t{w.n} - skip) / step;
}

// Keep weights of the near and the far pixel for the fraction f of a step.
inline void weights(uint32_t f, uint32_t keep, uint32_t& k1, uint32_t& k2) {
  k1 = f + ((keep * (65535u - f)) >> 8);
  k2 = (65535u - f) + ((keep * f) >> 8);
}

inline void mix_ref(uint8_t* p, const uint8_t* bgr, uint32_t c_weight, uint32_t k_weight) {
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<uint8_t>(((bgr[i] * c_weight) >> 16) + ((p[i] * k_weight) >> 16));
}

inline uint32_t mix_px(uint32_t p, const uint8_t* bgr, uint32_t k) {
  const uint32_t c = 65535u - k;
  uint32_t out = p & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const uint32_t v = (p >> (8 * i)) & 255u;
    out |= (((bgr[i] * c) >> 16) + ((v * k) >> 16)) << (8 * i);
  }
  return out;
}

// Step indices i (k = skip + i x step) whose major coordinate lies in lo .. hi; false when none.
bool major_range(const walk_shape& w, int32_t skip, int32_t step, int64_t lo, int64_t hi, int64_t& i0,
                 int64_t& i1) {
  const int64_t last = last_index(w, skip, step);
  const int64_t k_lo = lo - w.start, k_hi = hi - w.start;
  i0 = k_lo <= skip ? 0 : (k_lo - skip + step - 1) / step;
  i1 = k_hi < skip ? -1 : (k_hi - skip) / step;
  if (i1 > last) i1 = last;
  return i0 <= i1;
}

// The minor coordinate at step index i.
inline int64_t minor_at(const walk_shape& w, int32_t skip, int32_t step, int64_t i) {
  return (static_cast<int64_t>(w.m0) * 65536 + (skip + i * step) * w.s) >> 16;
}

// Step indices whose minor coordinate lies in lo .. hi (the minor moves one way only).
bool minor_range(const walk_shape& w, int32_t skip, int32_t step, int64_t lo, int64_t hi, int64_t& i0,
                 int64_t& i1) {
  const int64_t last = last_index(w, skip, step);
  const bool up = w.s >= 0;
  // First index whose minor has reached the range's near end, first past its far end.
  auto first = [&](auto pred) {
    int64_t a = 0, b = last + 1;
    while (a < b) {
      const int64_t m = a + (b - a) / 2;
      if (pred(minor_at(w, skip, step, m))) b = m;
      else a = m + 1;
    }
    return a;
  };
  if (up) {
    i0 = first([&](int64_t v) { return v >= lo; });
    i1 = first([&](int64_t v) { return v > hi; }) - 1;
  } else {
    i0 = first([&](int64_t v) { return v <= hi; });
    i1 = first([&](int64_t v) { return v < lo; }) - 1;
  }
  return i0 <= i1;
}

#if defined(__x86_64__)
// Two pixels (low 64 bits) mixed with keep weights k1 (first) and k2 (second); the colour's
// sixteen-bit lanes b g r 0 b g r 0 in `col`.
inline __m128i mix_pair(__m128i px, uint32_t k1, uint32_t k2, __m128i col) {
  const __m128i v = _mm_unpacklo_epi8(px, _mm_setzero_si128());
  __m128i kk = _mm_cvtsi32_si128(static_cast<int>(k1 | k2 << 16));
  kk = _mm_unpacklo_epi16(kk, kk);
  kk = _mm_unpacklo_epi32(kk, kk);
  const __m128i cw = _mm_xor_si128(kk, _mm_set1_epi32(-1));
  const __m128i r = _mm_add_epi16(_mm_mulhi_epu16(v, kk), _mm_mulhi_epu16(col, cw));
  const __m128i out = _mm_packus_epi16(r, r);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, px));
}

// n pixels of one row mixed with the same keep weight k; the colour's terms c x (65535 - k)
// >> 16 already in `term` (sixteen-bit lanes, fourth 0).
inline void mix_run(uint32_t* p, int64_t n, __m128i kk, __m128i term) {
  const __m128i z = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(px, z), kk), term);
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(px, z), kk), term);
    const __m128i out = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                     _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, px)));
  }
  for (; i < n; ++i) {
    const __m128i px = _mm_cvtsi32_si128(static_cast<int>(p[i]));
    const __m128i v = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(px, z), kk), term);
    const __m128i out = _mm_packus_epi16(v, v);
    p[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, px))));
  }
}

inline __m128i splat16(uint32_t k) { return _mm_set1_epi16(static_cast<short>(k)); }

// The colour terms of keep weight k in lanes b g r 0 (twice).
inline __m128i colour_terms(__m128i col, uint32_t k) { return _mm_mulhi_epu16(col, _mm_xor_si128(splat16(k), _mm_set1_epi32(-1))); }

// Keep weights lane by lane from fractions g: g + (keep x (65535 - g)) >> 8, with keep256 =
// keep x 256 in every lane; a lane holding f gives the near weight, one holding 65535 - f
// the far weight.
inline __m128i keep_of(__m128i g, __m128i keep256) {
  return _mm_add_epi16(g, _mm_mulhi_epu16(_mm_xor_si128(g, _mm_set1_epi32(-1)), keep256));
}

// Pixels as sixteen-bit lanes blended with per-lane keep weights k.
inline __m128i blend_lanes(__m128i v, __m128i k, __m128i col) {
  return _mm_add_epi16(_mm_mulhi_epu16(v, k), _mm_mulhi_epu16(col, _mm_xor_si128(k, _mm_set1_epi32(-1))));
}

// Four pixels from the lane halves lo and hi, the fourth bytes of `px` kept.
inline __m128i pack_keep_alpha(__m128i lo, __m128i hi, __m128i px) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)), _mm_and_si128(alpha, px));
}

inline __m128i lanes4(int64_t a, int64_t b) {
  const short x = static_cast<short>(a & 0xffff), y = static_cast<short>(b & 0xffff);
  return _mm_setr_epi16(x, x, x, x, y, y, y, y);
}

// The same blends 4 steps at a time in 256-bit registers. A register of pairs holds, 128-bit
// lane by lane, the pairs of steps t and t + 2 (unpacked low) or t + 1 and t + 3 (high); each
// pair's near pixel has the fraction f of its step, its far pixel 65535 - f.
struct wide_walk {
  __m256i col, keep256, alpha;
};

__attribute__((target("avx2"))) inline wide_walk wide_of(const uint8_t* bgr, uint32_t keep) {
  const short b = bgr[0], g = bgr[1], r = bgr[2];
  return {_mm256_setr_epi16(b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r, 0), _mm256_set1_epi16(static_cast<short>(keep << 8)),
          _mm256_set1_epi32(static_cast<int>(0xFF000000u))};
}

// Pixels as sixteen-bit lanes blended with the keep weights of fractions g.
__attribute__((target("avx2"))) inline __m256i wide_blend(const wide_walk& w, __m256i v, __m256i g) {
  const __m256i ones = _mm256_set1_epi32(-1);
  const __m256i k = _mm256_add_epi16(g, _mm256_mulhi_epu16(_mm256_xor_si256(g, ones), w.keep256));
  return _mm256_add_epi16(_mm256_mulhi_epu16(v, k), _mm256_mulhi_epu16(w.col, _mm256_xor_si256(k, ones)));
}

// Eight pixels blended: lo and hi the fractions of the pixels unpacked low and high; the fourth
// bytes of px kept.
__attribute__((target("avx2"))) inline __m256i wide_mix(const wide_walk& w, __m256i px, __m256i lo, __m256i hi) {
  const __m256i z = _mm256_setzero_si256();
  const __m256i out = _mm256_packus_epi16(wide_blend(w, _mm256_unpacklo_epi8(px, z), lo),
                                          wide_blend(w, _mm256_unpackhi_epi8(px, z), hi));
  return _mm256_blendv_epi8(out, px, w.alpha);
}

// Sixteen-bit lanes: four of a, four of b, four of c, four of d.
__attribute__((target("avx2"))) inline __m256i quads(int64_t a, int64_t b, int64_t c, int64_t d) {
  const auto s = [](int64_t v) { return static_cast<short>(v & 0xffff); };
  return _mm256_setr_epi16(s(a), s(a), s(a), s(a), s(b), s(b), s(b), s(b), s(c), s(c), s(c), s(c), s(d), s(d), s(d),
                           s(d));
}

// Eight pixels: two at u and v (low lane), two at w and x (high lane).
__attribute__((target("avx2"))) inline __m256i load_pairs(const uint32_t* u, const uint32_t* v, const uint32_t* w,
                                                          const uint32_t* x) {
  const __m128i uv = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u))),
                                                   reinterpret_cast<const double*>(v)));
  const __m128i wx = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w))),
                                                   reinterpret_cast<const double*>(x)));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(uv), wx, 1);
}

// Along y, steps of rows row, row + row_advance, ...: the pair of a step side by side at its
// minor coordinate. The first 2h steps (h a multiple of 8, as many as there are) go two at a
// time from the start (low lane) and two at a time from step h (high lane), so a round never
// reads four rows below the round just written (in a 1280-pixel frame a multiple of 4 KB
// away, which may hold a read behind the write). Returns the steps taken (row and a moved
// past them).
__attribute__((target("avx2"))) int64_t walk_y_wide(uint32_t*& row, int64_t row_advance, int64_t& a, int64_t advance,
                                                    int64_t steps, const uint8_t* bgr, uint32_t keep) {
  const int64_t h = steps / 16 * 8;
  if (h == 0) return 0;
  const wide_walk w = wide_of(bgr, keep);
  const int64_t ra = row_advance, ah = a + h * advance;
  const __m256i far = quads(0, -1, 0, -1);
  __m256i g_lo = _mm256_xor_si256(quads(a, a, ah, ah), far);
  __m256i g_hi = _mm256_xor_si256(quads(a + advance, a + advance, ah + advance, ah + advance), far);
  const __m256i d = quads(2 * advance, -2 * advance, 2 * advance, -2 * advance);
  int64_t a0 = a, a1 = ah;
  uint32_t *r0 = row, *r1 = row + h * ra;
  for (int64_t n = 0; n < h; n += 2, a0 += 2 * advance, a1 += 2 * advance, r0 += 2 * ra, r1 += 2 * ra) {
    uint32_t *p0 = r0 + (a0 >> 16), *p1 = r0 + ra + ((a0 + advance) >> 16), *p2 = r1 + (a1 >> 16),
             *p3 = r1 + ra + ((a1 + advance) >> 16);
    const __m256i out = wide_mix(w, load_pairs(p0, p1, p2, p3), g_lo, g_hi);
    const __m128i o01 = _mm256_castsi256_si128(out), o23 = _mm256_extracti128_si256(out, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p0), o01);
    _mm_storeh_pd(reinterpret_cast<double*>(p1), _mm_castsi128_pd(o01));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p2), o23);
    _mm_storeh_pd(reinterpret_cast<double*>(p3), _mm_castsi128_pd(o23));
    g_lo = _mm256_add_epi16(g_lo, d);
    g_hi = _mm256_add_epi16(g_hi, d);
  }
  a += 2 * h * advance;
  row += 2 * h * ra;
  return 2 * h;
}

// The pairs of r (1 .. 4) steps along x from column x, fraction a (f its low 16 bits in every
// lane), one above the other, each step one row of its own. Spare lanes read the first pair
// again and are never written.
__attribute__((target("avx2"), always_inline)) inline void step_pairs(uint32_t* frame, int64_t W, int64_t x, int64_t a,
                                                                      int64_t advance, int64_t r, const wide_walk& w,
                                                                      __m256i f) {
  const __m256i pair_flip = quads(0, -1, 0, -1), pair_lo = quads(0, 0, 2 * advance, 2 * advance),
                pair_hi = quads(advance, advance, 3 * advance, 3 * advance);
  uint32_t* p0 = frame + (a >> 16) * W + x;
  uint32_t* p1 = r > 1 ? frame + ((a + advance) >> 16) * W + x + 1 : p0;
  uint32_t* p2 = r > 2 ? frame + ((a + 2 * advance) >> 16) * W + x + 2 : p0;
  uint32_t* p3 = r > 3 ? frame + ((a + 3 * advance) >> 16) * W + x + 3 : p0;
  const auto pair = [W](const uint32_t* q) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(q[0])), _mm_cvtsi32_si128(static_cast<int>(q[W])));
  };
  const __m128i q01 = _mm_unpacklo_epi64(pair(p0), pair(p1)), q23 = _mm_unpacklo_epi64(pair(p2), pair(p3));
  const __m256i out = wide_mix(w, _mm256_inserti128_si256(_mm256_castsi128_si256(q01), q23, 1),
                               _mm256_xor_si256(_mm256_add_epi16(f, pair_lo), pair_flip),
                               _mm256_xor_si256(_mm256_add_epi16(f, pair_hi), pair_flip));
  const __m128i o01 = _mm256_castsi256_si128(out), o23 = _mm256_extracti128_si256(out, 1);
  p0[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(o01));
  p0[W] = static_cast<uint32_t>(_mm_extract_epi32(o01, 1));
  if (r > 1) {
    p1[0] = static_cast<uint32_t>(_mm_extract_epi32(o01, 2));
    p1[W] = static_cast<uint32_t>(_mm_extract_epi32(o01, 3));
  }
  if (r > 2) {
    p2[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(o23));
    p2[W] = static_cast<uint32_t>(_mm_extract_epi32(o23, 1));
  }
  if (r > 3) {
    p3[0] = static_cast<uint32_t>(_mm_extract_epi32(o23, 2));
    p3[W] = static_cast<uint32_t>(_mm_extract_epi32(o23, 3));
  }
}

// Along x with step 1, steps from column x on (at most `steps`), the pair of a step one above
// the other: eight steps on one row as two spans, else four on one row, else four whose pairs
// lie in rows lo .. hi - 1 one by one. Returns the steps taken; stops at the first that fits
// none of these. The last one to three steps, with their pairs in those rows, go as a block of
// four too (short segments are mostly such ends).
__attribute__((target("avx2"))) int64_t walk_x_wide(uint32_t* frame, int64_t W, int64_t x, int64_t a, int64_t advance,
                                                    int64_t steps, int64_t lo, int64_t hi, const uint8_t* bgr,
                                                    uint32_t keep) {
  if (steps < 1) return 0;
  const wide_walk w = wide_of(bgr, keep);
  const __m256i ones = _mm256_set1_epi32(-1);
  // Fraction offsets of the eight-step spans (near row; the far row takes their complement),
  // and of the four-step spans (near row in the low lane, far in the high).
  const __m256i span_lo = quads(0, advance, 4 * advance, 5 * advance),
                span_hi = quads(2 * advance, 3 * advance, 6 * advance, 7 * advance);
  const __m256i run_flip = quads(0, 0, -1, -1), run_lo = quads(0, advance, 0, advance),
                run_hi = quads(2 * advance, 3 * advance, 2 * advance, 3 * advance);
  int64_t n = 0;
  while (n + 4 <= steps) {
    const int64_t y = a >> 16;
    const __m256i f = _mm256_set1_epi16(static_cast<short>(a & 0xffff));
    uint32_t* near = frame + y * W + x;
    if (y >= lo && y + 1 < hi) {
      if (n + 8 <= steps && (a + 7 * advance) >> 16 == y) {
        const __m256i pn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near));
        const __m256i pf = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near + W));
        const __m256i glo = _mm256_add_epi16(f, span_lo), ghi = _mm256_add_epi16(f, span_hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(near), wide_mix(w, pn, glo, ghi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(near + W),
                            wide_mix(w, pf, _mm256_xor_si256(glo, ones), _mm256_xor_si256(ghi, ones)));
        n += 8, a += 8 * advance, x += 8;
        continue;
      }
      if ((a + 3 * advance) >> 16 == y) {
        const __m128i pn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near));
        const __m128i pf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + W));
        const __m256i out = wide_mix(w, _mm256_inserti128_si256(_mm256_castsi128_si256(pn), pf, 1),
                                     _mm256_xor_si256(_mm256_add_epi16(f, run_lo), run_flip),
                                     _mm256_xor_si256(_mm256_add_epi16(f, run_hi), run_flip));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(near), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(near + W), _mm256_extracti128_si256(out, 1));
        n += 4, a += 4 * advance, x += 4;
        continue;
      }
    }
    const int64_t y3 = (a + 3 * advance) >> 16;
    if ((y < y3 ? y : y3) < lo || (y < y3 ? y3 : y) + 1 >= hi) break;
    step_pairs(frame, W, x, a, advance, 4, w, f);
    n += 4, a += 4 * advance, x += 4;
  }
  // A break leaves four or more; fewer means the walk reached its end.
  const int64_t r = steps - n;
  if (r <= 0 || r >= 4) return n;
  const int64_t y = a >> 16, yr = (a + (r - 1) * advance) >> 16;
  if ((y < yr ? y : yr) < lo || (y < yr ? yr : y) + 1 >= hi) return n;
  step_pairs(frame, W, x, a, advance, r, w, _mm256_set1_epi16(static_cast<short>(a & 0xffff)));
  return n + r;
}

bool wide_walks() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && line_aa_lanes >= 32;
}
#endif
}  // namespace

int32_t line_aa_lanes = 32;

void line_aa_walk_ref(const line_aa_job& j) {
  const walk_shape w = shape_of(j);
  if (w.n < j.skip) return;
  int64_t a = static_cast<int64_t>(w.m0) * 65536 + j.skip * w.s;
  const int64_t advance = static_cast<int64_t>(j.step) * w.s;
  for (int32_t k = j.skip; k <= w.n; k += j.step, a += advance) {
    const int32_t minor = static_cast<int32_t>(a >> 16);
    const uint32_t f = static_cast<uint32_t>(a & 0xffff);
    const int32_t x = w.x_major ? w.start + k : minor, y = w.x_major ? minor : w.start + k;
    uint32_t k1, k2;
    weights(f, j.keep, k1, k2);
    uint32_t* near = j.frame + static_cast<int64_t>(y) * j.width + x;
    uint32_t* far = w.x_major ? near + j.width : near + 1;
    const int32_t far_y = w.x_major ? y + 1 : y;
    if (y >= j.row_lo && y < j.row_hi) mix_ref(reinterpret_cast<uint8_t*>(near), j.bgr, 65535u - k1, k1);
    if (far_y >= j.row_lo && far_y < j.row_hi) mix_ref(reinterpret_cast<uint8_t*>(far), j.bgr, 65535u - k2, k2);
    if (w.n - k < j.step) break;
  }
}

void line_aa_walk(const line_aa_job& j) {
  const walk_shape w = shape_of(j);
  if (w.n < j.skip || j.row_lo >= j.row_hi) return;
  const int32_t step = j.step, skip = j.skip;
  const int64_t W = j.width;
  const uint32_t keep = j.keep;
  int64_t i0, i1;
#if defined(__x86_64__)
  const __m128i col = _mm_setr_epi16(j.bgr[0], j.bgr[1], j.bgr[2], 0, j.bgr[0], j.bgr[1], j.bgr[2], 0);
#endif
  if (!w.x_major) {
    // Rows start + k: only the steps inside the window.
    if (w.start >= j.row_lo && int64_t{w.start} + w.n < j.row_hi)
      i0 = 0, i1 = last_index(w, skip, step);
    else if (!major_range(w, skip, step, j.row_lo, j.row_hi - 1, i0, i1))
      return;
    int64_t a = static_cast<int64_t>(w.m0) * 65536 + (skip + i0 * step) * w.s;
    const int64_t advance = static_cast<int64_t>(step) * w.s;
    uint32_t* row = j.frame + (w.start + skip + i0 * step) * W;
    const int64_t row_advance = step * W;
    int64_t i = i0;
#if defined(__x86_64__)
    // An upright line's pairs keep their column: there the narrow loop is the quicker one.
    if (advance != 0 && wide_walks()) i += walk_y_wide(row, row_advance, a, advance, i1 - i + 1, j.bgr, keep);
    // Two steps at a time, their pairs (on two rows) in one register: the fractions advance
    // lane by lane, near lanes by the slope and far lanes (65535 - f) against it, both modulo
    // 65536 as the low 16 bits of a do.
    if (i0 < i1) {
      const __m128i keep256 = splat16(keep << 8), z = _mm_setzero_si128();
      const auto f = static_cast<short>(a & 0xffff), nf = static_cast<short>(~a & 0xffff);
      const auto s16 = static_cast<short>(advance & 0xffff), ns16 = static_cast<short>(-advance & 0xffff);
      const __m128i d = _mm_setr_epi16(s16, s16, s16, s16, ns16, ns16, ns16, ns16), d2 = _mm_add_epi16(d, d);
      __m128i g0 = _mm_setr_epi16(f, f, f, f, nf, nf, nf, nf);
      __m128i g1 = _mm_add_epi16(g0, d);
      for (; i < i1; i += 2, a += 2 * advance, row += 2 * row_advance) {
        uint32_t* p0 = row + (a >> 16);
        uint32_t* p1 = row + row_advance + ((a + advance) >> 16);
        const __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)));
        const __m128i px = _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(p1)));
        const __m128i out = pack_keep_alpha(blend_lanes(_mm_unpacklo_epi8(px, z), keep_of(g0, keep256), col),
                                            blend_lanes(_mm_unpackhi_epi8(px, z), keep_of(g1, keep256), col), px);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p0), out);
        _mm_storeh_pd(reinterpret_cast<double*>(p1), _mm_castsi128_pd(out));
        g0 = _mm_add_epi16(g0, d2);
        g1 = _mm_add_epi16(g1, d2);
      }
    }
#endif
    for (; i <= i1; ++i, a += advance, row += row_advance) {
      uint32_t k1, k2;
      weights(static_cast<uint32_t>(a & 0xffff), keep, k1, k2);
      uint32_t* p = row + (a >> 16);
#if defined(__x86_64__)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                       mix_pair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), k1, k2, col));
#else
      p[0] = mix_px(p[0], j.bgr, k1);
      p[1] = mix_px(p[1], j.bgr, k2);
#endif
    }
    return;
  }
  // Along x: rows minor (near) and minor + 1 (far); steps whose pair touches the window.
  if (w.s == 0) {
    // A level line: the same rows and weights (fraction 0) all along.
    const int64_t y = w.m0;
    if (y + 1 < j.row_lo || y >= j.row_hi) return;
    uint32_t k1, k2;
    weights(0, keep, k1, k2);
    const bool near_in = y >= j.row_lo, far_in = y + 1 < j.row_hi;
    uint32_t* row = j.frame + y * W + w.start + skip;
    const int64_t count = (w.n - skip) / step + 1;
#if defined(__x86_64__)
    if (step == 1) {
      if (near_in) mix_run(row, count, splat16(k1), colour_terms(col, k1));
      if (far_in) mix_run(row + W, count, splat16(k2), colour_terms(col, k2));
      return;
    }
#endif
    for (int64_t i = 0; i < count; ++i, row += step) {
      if (near_in) row[0] = mix_px(row[0], j.bgr, k1);
      if (far_in) row[W] = mix_px(row[W], j.bgr, k2);
    }
    return;
  }
  // The minor coordinate keeps between m0 and m1: a segment whose pairs all lie in the window
  // needs no search.
  const int32_t m_lo = w.m0 < w.m1 ? w.m0 : w.m1, m_hi = w.m0 < w.m1 ? w.m1 : w.m0;
  if (m_lo >= int64_t{j.row_lo} - 1 && m_hi <= int64_t{j.row_hi} - 1)
    i0 = 0, i1 = last_index(w, skip, step);
  else if (!minor_range(w, skip, step, int64_t{j.row_lo} - 1, int64_t{j.row_hi} - 1, i0, i1))
    return;
  int64_t a = static_cast<int64_t>(w.m0) * 65536 + (skip + i0 * step) * w.s;
  const int64_t advance = static_cast<int64_t>(step) * w.s;
  int64_t x = w.start + skip + i0 * step;
#if defined(__x86_64__)
  const __m128i keep256 = splat16(keep << 8);
  const __m128i first2 = lanes4(0, advance), last2 = lanes4(2 * advance, 3 * advance);
#endif
#if defined(__x86_64__)
  const bool wide = step == 1 && wide_walks();
#endif
  for (int64_t i = i0; i <= i1; ++i, a += advance, x += step) {
#if defined(__x86_64__)
    if (wide) {
      const int64_t n = walk_x_wide(j.frame, W, x, a, advance, i1 - i + 1, j.row_lo, j.row_hi, j.bgr, keep);
      if (n) {
        i += n - 1, a += (n - 1) * advance, x += n - 1;
        continue;
      }
    }
    // Four neighbouring steps on one row: both rows blended four pixels at a time.
    if (step == 1 && i + 3 <= i1) {
      const int64_t y = a >> 16;
      if ((a + 3 * advance) >> 16 == y && y >= j.row_lo && y + 1 < j.row_hi) {
        const __m128i f = splat16(static_cast<uint32_t>(a));
        const __m128i fa = _mm_add_epi16(f, first2), fb = _mm_add_epi16(f, last2);
        const __m128i ones = _mm_set1_epi32(-1), z = _mm_setzero_si128();
        uint32_t* near = j.frame + y * W + x;
        const __m128i pn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near));
        const __m128i pf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + W));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(near),
                         pack_keep_alpha(blend_lanes(_mm_unpacklo_epi8(pn, z), keep_of(fa, keep256), col),
                                         blend_lanes(_mm_unpackhi_epi8(pn, z), keep_of(fb, keep256), col), pn));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(near + W),
                         pack_keep_alpha(blend_lanes(_mm_unpacklo_epi8(pf, z), keep_of(_mm_xor_si128(fa, ones), keep256), col),
                                         blend_lanes(_mm_unpackhi_epi8(pf, z), keep_of(_mm_xor_si128(fb, ones), keep256), col),
                                         pf));
        i += 3, a += 3 * advance, x += 3;
        continue;
      }
    }
    // Two neighbouring steps whose pairs both lie in the window: the four pixels (all apart) in
    // one register.
    if (step == 1 && i < i1) {
      const int64_t y = a >> 16, y2 = (a + advance) >> 16;
      if ((y < y2 ? y : y2) >= j.row_lo && (y < y2 ? y2 : y) + 1 < j.row_hi) {
        uint32_t* p0 = j.frame + y * W + x;
        uint32_t* p1 = j.frame + y2 * W + x + 1;
        const auto load = [](const uint32_t* q) { return _mm_cvtsi32_si128(static_cast<int>(*q)); };
        const __m128i px = _mm_unpacklo_epi64(_mm_unpacklo_epi32(load(p0), load(p0 + W)),
                                              _mm_unpacklo_epi32(load(p1), load(p1 + W)));
        const auto lanes_of = [](int64_t v) {
          const uint32_t f = static_cast<uint32_t>(v & 0xffff);
          const __m128i t = _mm_cvtsi32_si128(static_cast<int>(f | (65535u - f) << 16));
          const __m128i u = _mm_unpacklo_epi16(t, t);
          return _mm_unpacklo_epi32(u, u);
        };
        const __m128i z = _mm_setzero_si128();
        const __m128i k0 = keep_of(lanes_of(a), keep256), k1 = keep_of(lanes_of(a + advance), keep256);
        const __m128i out = pack_keep_alpha(blend_lanes(_mm_unpacklo_epi8(px, z), k0, col),
                                            blend_lanes(_mm_unpackhi_epi8(px, z), k1, col), px);
        p0[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
        p0[W] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 1)));
        p1[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 2)));
        p1[W] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 3)));
        i += 1, a += advance, x += 1;
        continue;
      }
    }
#endif
    uint32_t k1, k2;
    weights(static_cast<uint32_t>(a & 0xffff), keep, k1, k2);
    const int64_t y = a >> 16;
    uint32_t* near = j.frame + y * W + x;
    if (y >= j.row_lo && y + 1 < j.row_hi) {
#if defined(__x86_64__)
      const __m128i px = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(near[0])),
                                            _mm_cvtsi32_si128(static_cast<int>(near[W])));
      const __m128i out = mix_pair(px, k1, k2, col);
      near[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
      near[W] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(out, 32)));
#else
      near[0] = mix_px(near[0], j.bgr, k1);
      near[W] = mix_px(near[W], j.bgr, k2);
#endif
    } else {
      if (y >= j.row_lo) near[0] = mix_px(near[0], j.bgr, k1);
      if (y + 1 < j.row_hi) near[W] = mix_px(near[W], j.bgr, k2);
    }
  }
}

namespace {
// A colour as the pair loops take it.
struct pair_colour {
  uint8_t bgr[3];
#if defined(__x86_64__)
  __m128i col;
#endif
  explicit pair_colour(const uint8_t* c) : bgr{c[0], c[1], c[2]} {
#if defined(__x86_64__)
    col = _mm_setr_epi16(c[0], c[1], c[2], 0, c[0], c[1], c[2], 0);
#endif
  }
};

// Steps 1 .. n of a segment inside the frame walked from (x0, y0) along its major axis, a the
// minor coordinate of step 1 (16.16) and s its step. The near pixel of step k: along x at
// (x0 + k, minor), the far one a row below; along y at (minor, y0 + k), the far one beside it.
[[gnu::always_inline]] inline void walk_pairs(uint32_t* frame, int64_t W, int32_t x0, int32_t y0, int32_t n, int64_t a,
                                              int64_t s, bool x_major, const pair_colour& c, uint32_t keep) {
#if defined(__x86_64__)
  // One loop for each walk's shape, so no step tests it.
  if (x_major) {
    uint32_t* column = frame + x0 + 1;
    for (int32_t k = 1; k <= n; ++k, a += s, ++column) {
      uint32_t k1, k2;
      weights(static_cast<uint32_t>(a & 0xffff), keep, k1, k2);
      uint32_t* near = column + (a >> 16) * W;
      const __m128i px = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(near[0])),
                                            _mm_cvtsi32_si128(static_cast<int>(near[W])));
      const __m128i out = mix_pair(px, k1, k2, c.col);
      near[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
      near[W] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(out, 32)));
    }
  } else {
    uint32_t* row = frame + int64_t{y0 + 1} * W;
    for (int32_t k = 1; k <= n; ++k, a += s, row += W) {
      uint32_t k1, k2;
      weights(static_cast<uint32_t>(a & 0xffff), keep, k1, k2);
      uint32_t* near = row + (a >> 16);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(near),
                       mix_pair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(near)), k1, k2, c.col));
    }
  }
#else
  uint32_t* base = x_major ? frame + x0 : frame + int64_t{y0} * W;
  const int64_t major_step = x_major ? 1 : W, minor_step = x_major ? W : 1;
  for (int32_t k = 1; k <= n; ++k, a += s) {
    uint32_t k1, k2;
    weights(static_cast<uint32_t>(a & 0xffff), keep, k1, k2);
    uint32_t* near = base + k * major_step + (a >> 16) * minor_step;
    near[0] = mix_px(near[0], c.bgr, k1);
    near[minor_step] = mix_px(near[minor_step], c.bgr, k2);
  }
#endif
}

// A chain's or path's segment p[0], p[1] -> p[2], p[3] as a single walk over the whole frame.
inline line_aa_job segment_job(uint32_t* frame, int32_t width, int32_t height, const int32_t* p, const uint8_t* bgr,
                               uint32_t keep) {
  line_aa_job w{};
  w.frame = frame;
  w.width = width;
  w.x0 = p[0], w.y0 = p[1], w.x1 = p[2], w.y1 = p[3];
  w.step = 1;
  w.skip = 1;
  w.bgr[0] = bgr[0], w.bgr[1] = bgr[1], w.bgr[2] = bgr[2];
  w.keep = keep;
  w.row_lo = 0, w.row_hi = height;
  return w;
}

// Both ends inside the part of the frame where a pair's far pixel still lies in it.
inline bool chain_inside(const int32_t* p, uint32_t xm, uint32_t ym) {
  return static_cast<uint32_t>(p[0]) <= xm && static_cast<uint32_t>(p[1]) <= ym &&
         static_cast<uint32_t>(p[2]) <= xm && static_cast<uint32_t>(p[3]) <= ym;
}
}  // namespace

int32_t line_aa_chain_ref(const line_aa_chain_job& j) {
  if (!j.frame || !j.xy || j.points < 2 || j.width < 2 || j.height < 2) return 0;
  const auto xm = static_cast<uint32_t>(j.width - 2), ym = static_cast<uint32_t>(j.height - 2);
  for (int32_t i = 0; i + 1 < j.points; ++i) {
    const int32_t* p = j.xy + 2 * i;
    if (!chain_inside(p, xm, ym)) return i;
    if (p[0] == p[2] && p[1] == p[3]) continue;
    line_aa_walk_ref(segment_job(j.frame, j.width, j.height, p, j.bgr, j.keep));
  }
  return j.points - 1;
}

int32_t line_aa_chain(const line_aa_chain_job& j) {
  if (!j.frame || !j.xy || j.points < 2 || j.width < 2 || j.height < 2) return 0;
  const auto xm = static_cast<uint32_t>(j.width - 2), ym = static_cast<uint32_t>(j.height - 2);
  const int64_t W = j.width;
  const uint32_t keep = j.keep;
  const pair_colour colour(j.bgr);
  for (int32_t i = 0; i + 1 < j.points; ++i) {
    const int32_t* p = j.xy + 2 * i;
#if defined(__x86_64__)
    // The frame is seldom in cache along a curve: ask for the pair rows a few pieces ahead.
    if (i + 8 < j.points) {
      const int32_t* q = p + 16;
      if (chain_inside(q - 2, xm, ym)) {
        _mm_prefetch(reinterpret_cast<const char*>(j.frame + int64_t{q[1]} * W + q[0]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(j.frame + int64_t{q[1] + 1} * W + q[0]), _MM_HINT_T0);
      }
    }
#endif
    if (!chain_inside(p, xm, ym)) return i;
    int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
    const int32_t dx = x1 - x0, dy = y1 - y0;
    if (!dx && !dy) continue;
    const bool x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    // Walked from the end with the lower major coordinate, as the plain walk does.
    if (x_major ? x0 > x1 : y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t n = x_major ? x1 - x0 : y1 - y0;
    const int32_t m0 = x_major ? y0 : x0, m1 = x_major ? y1 : x1;
    const int64_t rise = int64_t{m1 - m0} * 65536;
    const int64_t s = rise >= INT32_MIN && rise <= INT32_MAX ? static_cast<int32_t>(rise) / n : rise / n;
    const int64_t a = int64_t{m0} * 65536 + s;
    walk_pairs(j.frame, W, x0, y0, n, a, s, x_major, colour, keep);
  }
  return j.points - 1;
}

namespace {
// Both ends past the same edge of a w x h frame.
inline bool path_beyond_edge(const int32_t* p, int32_t w, int32_t h) {
  return (p[0] < 0 && p[2] < 0) || (p[0] >= w && p[2] >= w) || (p[1] < 0 && p[3] < 0) || (p[1] >= h && p[3] >= h);
}

inline void path_bgr(uint32_t c, uint8_t* bgr) {
  bgr[0] = static_cast<uint8_t>(c), bgr[1] = static_cast<uint8_t>(c >> 8), bgr[2] = static_cast<uint8_t>(c >> 16);
}

}  // namespace

int32_t line_aa_path_ref(const line_aa_path_job& j) {
  if (!j.frame || !j.xy || !j.colour || j.points < 2 || j.width < 2 || j.height < 2) return 0;
  const auto xm = static_cast<uint32_t>(j.width - 2), ym = static_cast<uint32_t>(j.height - 2);
  for (int32_t i = 0; i + 1 < j.points; ++i) {
    const int32_t* p = j.xy + 2 * i;
    if (path_beyond_edge(p, j.width, j.height)) continue;
    if (!chain_inside(p, xm, ym)) return i;
    uint8_t bgr[3];
    path_bgr(j.colour[i], bgr);
    line_aa_walk_ref(segment_job(j.frame, j.width, j.height, p, bgr, j.keep));
  }
  return j.points - 1;
}

int32_t line_aa_path(const line_aa_path_job& j) {
  if (!j.frame || !j.xy || !j.colour || j.points < 2 || j.width < 2 || j.height < 2) return 0;
  const int32_t width = j.width, height = j.height;
  const auto xm = static_cast<uint32_t>(width - 2), ym = static_cast<uint32_t>(height - 2);
  const int64_t W = width;
  const uint32_t keep = j.keep;
  for (int32_t i = 0; i + 1 < j.points; ++i) {
    const int32_t* p = j.xy + 2 * i;
    if (!chain_inside(p, xm, ym)) {
      if (path_beyond_edge(p, width, height)) continue;
      return i;
    }
    int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
    const int32_t dx = x1 - x0, dy = y1 - y0;
    if (!dx && !dy) continue;
    const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool x_major = adx > ady;
    const int32_t n = x_major ? adx : ady;
    uint8_t bgr[3];
    path_bgr(j.colour[i], bgr);
    // Long segments take the wide loops of the single walk.
    if (n >= 16) {
      line_aa_walk(segment_job(j.frame, width, height, p, bgr, keep));
      continue;
    }
    if (x_major ? x0 > x1 : y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t m0 = x_major ? y0 : x0, m1 = x_major ? y1 : x1;
    const int32_t s = (m1 - m0) * 65536 / n;
    const int64_t a = int64_t{m0} * 65536 + s;
    walk_pairs(j.frame, W, x0, y0, n, a, s, x_major, pair_colour(bgr), keep);
  }
  return j.points - 1;
}

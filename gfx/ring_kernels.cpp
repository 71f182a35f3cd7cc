#include "gfx/ring_kernels.h"

#include <algorithm>
#include <cmath>

#include "gfx/blit_kernels.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kBatch = 64;

// Roots, offsets and weights of columns a0 .. a0 + cnt - 1 (as one batch, so the roots overlap).
struct column_batch {
  int64_t bs[kBatch];
  uint32_t win[kBatch], wout[kBatch];
  bool live[kBatch];
};

void roots(const ring_aa_job& j, int64_t a0, int cnt, column_batch& c) {
  for (int i = 0; i < cnt; ++i) {
    const float fa = static_cast<float>(a0 + i);
    const double diff = j.r2 - static_cast<double>(fa * fa);
    c.live[i] = diff >= 0;
    if (!c.live[i]) continue;
    const double yd = std::sqrt(diff);
    const double bt = std::trunc(yd);
    const double f = yd - bt;
    c.bs[i] = static_cast<int64_t>(bt);
    c.win[i] = static_cast<uint32_t>(static_cast<int64_t>((1.0 - f) * j.opacity)) & 255u;
    c.wout[i] = static_cast<uint32_t>(static_cast<int64_t>(j.opacity * f)) & 255u;
  }
}

// The sixteen pixels of column a, each cut to the frame alone.
void column_checked(const ring_aa_job& j, int64_t a, int64_t bb, uint32_t win, uint32_t wout) {
  const int64_t X = j.cx, Y = j.cy;
  const int64_t px[16] = {X + bb, X + bb + 1, X - bb, X - bb - 1, X - bb, X - bb - 1,
                          X + bb, X + bb + 1, X + a,  X + a,      X - a,  X - a,
                          X - a,  X - a,      X + a,  X + a};
  const int64_t py[16] = {Y + a,  Y + a,      Y + a,  Y + a,      Y - a,  Y - a,
                          Y - a,  Y - a,      Y + bb, Y + bb + 1, Y + bb, Y + bb + 1,
                          Y - bb, Y - bb - 1, Y - bb, Y - bb - 1};
  for (int k = 0; k < 16; ++k) {
    if (!(j.octants >> (k >> 1) & 1)) continue;
    if (px[k] < 0 || py[k] < j.row_lo || px[k] >= j.width || py[k] >= j.row_hi) continue;
    uint32_t* p = j.frame + py[k] * j.width + px[k];
    *p = shift_blend(*p, j.r, j.g, j.b, (k & 1) ? wout : win);
  }
}

#if defined(__x86_64__)
// Two pixels (low 64 bits) through the shift blend: keep weights and colour terms per pixel
// in sixteen-bit lanes.
inline __m128i blend_pair(__m128i px, __m128i keep, __m128i terms) {
  const __m128i v = _mm_unpacklo_epi8(px, _mm_setzero_si128());
  const __m128i r = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(v, keep), 8), terms);
  const __m128i out = _mm_packus_epi16(r, r);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, px));
}

inline void side_by_side(uint32_t* p, __m128i keep, __m128i terms) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                   blend_pair(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), keep, terms));
}

// First pixel at p, second at q.
inline void apart(uint32_t* p, uint32_t* q, __m128i keep, __m128i terms) {
  const __m128i px = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*p)), _mm_cvtsi32_si128(static_cast<int>(*q)));
  const __m128i out = blend_pair(px, keep, terms);
  *p = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
  *q = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(out, 32)));
}

// The sixteen pixels of a column wholly inside the frame, pair by pair in column order (the two
// of a pair are never the same pixel, so only the pairs' order matters).
void column_inside(const ring_aa_job& j, int64_t a, int64_t bb, uint32_t win, uint32_t wout) {
  const int64_t W = j.width;
  const int16_t ti[3] = {static_cast<int16_t>((j.b * win) >> 8), static_cast<int16_t>((j.g * win) >> 8),
                         static_cast<int16_t>((j.r * win) >> 8)};
  const int16_t to[3] = {static_cast<int16_t>((j.b * wout) >> 8), static_cast<int16_t>((j.g * wout) >> 8),
                         static_cast<int16_t>((j.r * wout) >> 8)};
  const int16_t ki = static_cast<int16_t>(255 - win), ko = static_cast<int16_t>(255 - wout);
  // In-out: the inner pixel first; out-in: the outer one first.
  const __m128i keep_io = _mm_setr_epi16(ki, ki, ki, ki, ko, ko, ko, ko);
  const __m128i keep_oi = _mm_setr_epi16(ko, ko, ko, ko, ki, ki, ki, ki);
  const __m128i terms_io = _mm_setr_epi16(ti[0], ti[1], ti[2], 0, to[0], to[1], to[2], 0);
  const __m128i terms_oi = _mm_setr_epi16(to[0], to[1], to[2], 0, ti[0], ti[1], ti[2], 0);
  uint32_t* c = j.frame + j.cy * W + j.cx;
  uint32_t* below = c + a * W;
  uint32_t* above = c - a * W;
  side_by_side(below + bb, keep_io, terms_io);
  side_by_side(below - bb - 1, keep_oi, terms_oi);
  side_by_side(above - bb - 1, keep_oi, terms_oi);
  side_by_side(above + bb, keep_io, terms_io);
  const int64_t down = bb * W;
  apart(c + down + a, c + down + W + a, keep_io, terms_io);
  apart(c + down - a, c + down + W - a, keep_io, terms_io);
  apart(c - down - a, c - down - W - a, keep_io, terms_io);
  apart(c - down + a, c - down - W + a, keep_io, terms_io);
}
#endif
}  // namespace

void ring_aa_columns_ref(const ring_aa_job& j, int64_t lo, int64_t hi) {
  column_batch c;
  for (int64_t a0 = lo; a0 <= hi; a0 += kBatch) {
    const int cnt = static_cast<int>(std::min<int64_t>(kBatch, hi + 1 - a0));
    roots(j, a0, cnt, c);
    for (int i = 0; i < cnt; ++i)
      if (c.live[i]) column_checked(j, a0 + i, c.bs[i], c.win[i], c.wout[i]);
  }
}

void ring_aa_columns(const ring_aa_job& j, int64_t lo, int64_t hi) {
  column_batch c;
  const int64_t X = j.cx, Y = j.cy, W = j.width;
  for (int64_t a0 = lo; a0 <= hi; a0 += kBatch) {
    const int cnt = static_cast<int>(std::min<int64_t>(kBatch, hi + 1 - a0));
    roots(j, a0, cnt, c);
    for (int i = 0; i < cnt; ++i) {
      if (!c.live[i]) continue;
      const int64_t a = a0 + i, bb = c.bs[i];
#if defined(__x86_64__)
      // Every pixel of the column inside the frame and the rows: no cut per pixel.
      const int64_t e = std::max(a, bb + 1);
      if (j.octants == 0xFF && X - e >= 0 && X + e < W && Y - e >= j.row_lo && Y + e < j.row_hi) {
        column_inside(j, a, bb, c.win[i], c.wout[i]);
        continue;
      }
#endif
      column_checked(j, a, bb, c.win[i], c.wout[i]);
    }
  }
}

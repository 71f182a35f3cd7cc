// Ring sums by line passes (see the header). Three line families are turned: columns, the
// diagonals x - y = const and the anti-diagonals x + y = const. Line k of a family holds the
// pixels x = base + k + s y (s = 0, 1, -1) at positions y, h bytes a line, so a diagonal or
// anti-diagonal pixel's ring points on its line lie d positions before and after it.
#include "posteffects/kernels/ring_lines.h"

#include <algorithm>

#include "core/bands.h"
#include "gfx/avx512_quiet.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define LINES_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
// The tile loops unrolled whole, so their sixteen rows stay in registers (clang's line; gcc
// has none of its own and keeps its own unrolling).
#if defined(__clang__)
#define LINES_UNROLL _Pragma("clang loop unroll(full)")
#else
#define LINES_UNROLL
#endif

SORM_AVX512_QUIET_BEGIN

bool ring_lines_cpu() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return yes;
}

// Named (not anonymous): unity builds put several files in one unit.
namespace ring_lines_impl {
enum line_kind { row_line, column_line, diagonal_line };

alignas(64) constexpr uint8_t iota_bytes[64] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                                32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                                                48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

LINES_TARGET inline __m512i eighth(__m512i v) {
  return _mm512_and_si512(_mm512_srli_epi16(v, 3), _mm512_set1_epi8(31));
}
LINES_TARGET inline __m512i byte_set(int32_t v) { return _mm512_set1_epi8(static_cast<char>(v)); }
// Lanes min(s + i, 255), s >= 0.
LINES_TARGET inline __m512i room_up(int32_t s, __m512i iota) {
  return s >= 255 ? byte_set(255) : _mm512_adds_epu8(byte_set(s), iota);
}
// Lanes min(s - i, 255), 0 where s - i < 0.
LINES_TARGET inline __m512i room_down(int32_t s, __m512i iota) {
  if (s >= 255 + 63) return byte_set(255);
  if (s > 255) return _mm512_sub_epi8(byte_set(255), _mm512_subs_epu8(iota, byte_set(s - 255)));
  return _mm512_subs_epu8(byte_set(s < 0 ? 0 : s), iota);
}

// Where the distances come from: the distance plane (no table), table[value], or with
// `gradient` table[m(left, right)] + table[m(up, down)], m(p, q) = p - q when p >= q, else
// q - p - 1; o[] are the offsets of the left, right, up and down neighbours in the layout.
struct dist_rule {
  const uint8_t* table;
  bool gradient;
  int64_t o[4];
};

LINES_TARGET inline __m512i look_up(const __m512i tab[4], __m512i v) {
  return _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(tab[0], v, tab[1]), _mm512_movepi8_mask(v),
                              _mm512_permutex2var_epi8(tab[2], v, tab[3]));
}
LINES_TARGET inline __m512i step_of(__m512i p, __m512i q) {
  return _mm512_mask_sub_epi8(_mm512_sub_epi8(_mm512_sub_epi8(q, p), byte_set(1)), _mm512_cmpge_epu8_mask(p, q), p, q);
}

// Positions 0 .. n - 1 of one line: values a and distances dd from position 0, both readable
// 256 bytes before and 384 after. The points d before and after each position (lanes' window
// bytes 256 + i - d and 256 + i + d of the window at t0 - 256) are picked by byte permutes
// over pairs of 64-byte blocks. pa, pb: the pixel's room on the crossing axis (a row's up and
// down, a column's left and right): where d passes it, the diagonal point on that side falls
// onto this line.
//  row: (left' + right') (1 + [up leaves] + [down leaves]), the primes standing for the
//       pixel where their own step leaves;
//  column: up' + down' + (the up and down points that stay) ([left leaves] + [right leaves]);
//  diagonal: the points that stay on the line.
// The row pass also adds the three turned families' sums, parts[0..2] (in plane order).
template <line_kind kind>
LINES_TARGET void line_pass(uint8_t* out, const uint8_t* a, const uint8_t* dd, const dist_rule& rule, int32_t n,
                            int32_t pa, int32_t pb, const uint8_t* const* parts = nullptr) {
  __m512i tab[4];
  for (int k = 0; k < 4; ++k) tab[k] = rule.table ? _mm512_loadu_si512(rule.table + 64 * k) : _mm512_setzero_si512();
  const __m512i iota = _mm512_load_si512(iota_bytes);
  const __m512i i128 = _mm512_add_epi8(iota, byte_set(128)), c128 = _mm512_sub_epi8(byte_set(128), iota);
  const __m512i c255 = _mm512_sub_epi8(byte_set(255), iota);
  const __m512i va = byte_set(std::min(pa, 255)), vb = byte_set(std::min(pb, 255));
  for (int32_t t0 = 0; t0 < n; t0 += 64) {
    const uint8_t* wb = a + t0 - 256;
    __m512i b[10];
    for (int k = 0; k < 10; ++k) b[k] = _mm512_loadu_si512(wb + 64 * k);
    __m512i d;
    if (rule.gradient) {
      const uint8_t* c = a + t0;
      d = _mm512_add_epi8(look_up(tab, step_of(_mm512_loadu_si512(c + rule.o[0]), _mm512_loadu_si512(c + rule.o[1]))),
                          look_up(tab, step_of(_mm512_loadu_si512(c + rule.o[2]), _mm512_loadu_si512(c + rule.o[3]))));
    } else {
      d = rule.table ? look_up(tab, b[4]) : _mm512_loadu_si512(dd + t0);
    }
    // Window byte 256 + i - d: blocks 0..5; 256 + i + d: blocks 4..9 (bit 7 picks the pair's
    // second block, the pair by the compares).
    const __m512i lo_i = _mm512_sub_epi8(iota, d), hi_i = _mm512_add_epi8(iota, d);
    __m512i lo = _mm512_permutex2var_epi8(b[0], lo_i, b[1]);
    lo = _mm512_mask_mov_epi8(lo, _mm512_cmple_epu8_mask(d, i128), _mm512_permutex2var_epi8(b[2], lo_i, b[3]));
    lo = _mm512_mask_mov_epi8(lo, _mm512_cmple_epu8_mask(d, iota), _mm512_permutex2var_epi8(b[4], lo_i, b[5]));
    __m512i hi = _mm512_permutex2var_epi8(b[4], hi_i, b[5]);
    hi = _mm512_mask_mov_epi8(hi, _mm512_cmpge_epu8_mask(d, c128), _mm512_permutex2var_epi8(b[6], hi_i, b[7]));
    hi = _mm512_mask_mov_epi8(hi, _mm512_cmpgt_epu8_mask(d, c255), _mm512_permutex2var_epi8(b[8], hi_i, b[9]));
    const __mmask64 ok_lo = _mm512_cmple_epu8_mask(d, room_up(t0, iota));
    const __mmask64 ok_hi = _mm512_cmple_epu8_mask(d, room_down(n - 1 - t0, iota));
    const __m512i el = eighth(lo), eh = eighth(hi);
    const __m512i stay = _mm512_add_epi8(_mm512_maskz_mov_epi8(ok_lo, el), _mm512_maskz_mov_epi8(ok_hi, eh));
    __m512i sum = stay;
    if constexpr (kind != diagonal_line) {
      const __m512i ec = eighth(b[4]);
      const __m512i both = _mm512_add_epi8(_mm512_mask_mov_epi8(ec, ok_lo, el), _mm512_mask_mov_epi8(ec, ok_hi, eh));
      const __m512i extra = kind == row_line ? both : stay;
      sum = _mm512_mask_add_epi8(both, _mm512_cmpgt_epu8_mask(d, va), both, extra);
      sum = _mm512_mask_add_epi8(sum, _mm512_cmpgt_epu8_mask(d, vb), sum, extra);
    }
    if constexpr (kind == row_line)
      sum = _mm512_add_epi8(_mm512_add_epi8(sum, _mm512_loadu_si512(parts[0] + t0)),
                            _mm512_add_epi8(_mm512_loadu_si512(parts[1] + t0), _mm512_loadu_si512(parts[2] + t0)));
    const int32_t left = n - t0;
    if (left >= 64) _mm512_storeu_si512(out + t0, sum);
    else _mm512_mask_storeu_epi8(out + t0, ~0ull >> (64 - left), sum);
  }
}

// 16 rows of 64 bytes turned in four 16 x 16 tiles: r[i] then holds, in its 16-byte part p,
// column 16 p + i.
template <int b>
LINES_TARGET __attribute__((always_inline)) inline void turn_stage(__m512i r[16]) {
LINES_UNROLL
  for (int j = 0; j < 16; ++j)
    if (!(j & b)) {
      const __m512i lo = _mm512_unpacklo_epi8(r[j], r[j | b]), hi = _mm512_unpackhi_epi8(r[j], r[j | b]);
      r[j] = lo;
      r[j | b] = hi;
    }
}
LINES_TARGET __attribute__((always_inline)) inline void turn_16x64(__m512i r[16]) {
  turn_stage<8>(r);
  turn_stage<4>(r);
  turn_stage<2>(r);
  turn_stage<1>(r);
}

// Bytes col .. col + 63 of a row of width w that lie inside it.
inline __mmask64 inside(int32_t col, int32_t w) {
  const int32_t a = std::max(0, -col), b = std::min(64, w - col);
  if (b <= a) return 0;
  const uint64_t hi = b == 64 ? ~0ull : (uint64_t{1} << b) - 1;
  return hi & ~((uint64_t{1} << a) - 1);
}

struct family {
  int32_t s, base, lines;
};
// Positions of line k whose pixel lies inside the frame: [*t0, *t1].
inline void line_span(const family& f, int32_t k, int32_t w, int32_t h, int32_t* t0, int32_t* t1) {
  const int32_t c = f.base + k;  // x = c + s y
  if (f.s == 0) *t0 = 0, *t1 = h - 1;
  else if (f.s > 0) *t0 = std::max(0, -c), *t1 = std::min(h - 1, w - 1 - c);
  else *t0 = std::max(0, c - w + 1), *t1 = std::min(h - 1, c);
}

// Whether lines kb .. kb + 63 at positions y0 .. y1 - 1 hold a pixel of the frame (the
// columns they take from each row shift by at most one a row, so their union is one run).
inline bool tile_in_frame(const family& f, int32_t kb, int32_t y0, int32_t y1, int32_t w) {
  const int32_t c0 = f.base + kb + f.s * y0, c1 = f.base + kb + f.s * (y1 - 1);
  return std::min(c0, c1) < w && std::max(c0, c1) + 64 > 0;
}

struct lines_job {
  uint8_t* out;
  uint8_t* parts[3];  // each family's sums in plane order
  int f_index;
  const uint8_t *val, *dist, *table;
  bool gradient;
  uint8_t *tv, *td, *to;
  int32_t w, h;
  family f;
};

// Lines 64 k0 .. 64 k1 - 1 of the family from the plane rows (val and dist).
LINES_TARGET void turn_tiles(void* ctx, int32_t k0, int32_t k1) {
  const lines_job& j = *static_cast<const lines_job*>(ctx);
  const int32_t w = j.w, h = j.h, lines = j.f.lines;
  for (int32_t kt = k0; kt < k1; ++kt) {
    const int32_t kb = 64 * kt;
    for (int plane = 0; plane < (j.table ? 1 : 2); ++plane) {
      const uint8_t* src = plane ? j.dist : j.val;
      uint8_t* dst = (plane ? j.td : j.tv) + static_cast<int64_t>(kb) * h;
      for (int32_t y0 = 0; y0 < h; y0 += 16) {
        // Bytes off the frame are never picked: tiles wholly off it are not turned.
        if (!tile_in_frame(j.f, kb, y0, std::min(h, y0 + 16), w)) continue;
        __m512i r[16];
LINES_UNROLL
        for (int32_t q = 0; q < 16; ++q) {
          const int32_t y = y0 + q, col = j.f.base + kb + j.f.s * y;
          // Bytes outside the row are not read (the masked load does not touch them).
          const __mmask64 m = y < h ? inside(col, w) : 0;
          const uint8_t* at = src + static_cast<int64_t>(y) * w + col;
          r[q] = m == ~0ull ? _mm512_loadu_si512(at) : _mm512_maskz_loadu_epi8(m, at);
          // The rows two steps down (their lines come from the next cache level).
          if (y + 32 < h) {
            const uint8_t* ahead = src + static_cast<int64_t>(y + 32) * w + col + 32 * j.f.s;
            _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + 63), _MM_HINT_T0);
          }
        }
        turn_16x64(r);
        uint8_t* o = dst + y0;
        const __mmask16 keep = h - y0 >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << (h - y0)) - 1);
        for (int p = 0; p < 4; ++p)
          for (int32_t i = 0; i < 16; ++i) {
            if (kb + 16 * p + i >= lines) break;
            uint8_t* line = o + static_cast<int64_t>(16 * p + i) * h;
            const __m128i v = _mm512_extracti32x4_epi32(r[i], 0);
            const __m128i part = p == 0 ? v
                                 : p == 1 ? _mm512_extracti32x4_epi32(r[i], 1)
                                 : p == 2 ? _mm512_extracti32x4_epi32(r[i], 2)
                                          : _mm512_extracti32x4_epi32(r[i], 3);
            if (keep == 0xFFFF) _mm_storeu_si128(reinterpret_cast<__m128i*>(line), part);
            else _mm_mask_storeu_epi8(line, keep, part);
          }
      }
    }
  }
}

template <line_kind kind>
LINES_TARGET void family_lines(void* ctx, int32_t k0, int32_t k1) {
  const lines_job& j = *static_cast<const lines_job*>(ctx);
  // Neighbours of line k, position y: left and right on lines k -+ 1; up and down on the same
  // line (columns) or on the lines either side, a position before or after (diagonals).
  const int64_t h = j.h, s = j.f.s;
  const dist_rule rule{j.table, j.gradient, {-h, h, s == 0 ? -1 : s > 0 ? h - 1 : -h - 1, s == 0 ? 1 : s > 0 ? 1 - h : h + 1}};
  for (int32_t k = k0; k < k1; ++k) {
    int32_t t0, t1;
    line_span(j.f, k, j.w, j.h, &t0, &t1);
    if (t1 < t0) continue;
    const int64_t at = static_cast<int64_t>(k) * j.h + t0;
    line_pass<kind>(j.to + at, j.tv + at, j.td ? j.td + at : nullptr, rule, t1 - t0 + 1, k, j.w - 1 - k);
  }
}

// Plane rows 64 y0t .. 64 y1t - 1 of the family's part = its line sums, 64 positions of 64 lines
// at a time so each line's cache line is read once.
LINES_TARGET void unturn(void* ctx, int32_t y0t, int32_t y1t) {
  const lines_job& j = *static_cast<const lines_job*>(ctx);
  const int32_t w = j.w, h = j.h, lines = j.f.lines;
  for (int32_t yt = y0t; yt < y1t; ++yt) {
    const int32_t yb = 64 * yt, ye = std::min(h, yb + 64);
    for (int32_t kb = 0; kb < lines; kb += 64)
      for (int32_t y0 = yb; y0 < ye; y0 += 16) {
        if (!tile_in_frame(j.f, kb, y0, std::min(h, y0 + 16), w)) continue;
        __m512i r[16];
        // Lines past the last and positions past h read scratch bytes that land outside the
        // frame and are not stored.
LINES_UNROLL
        for (int32_t q = 0; q < 16; ++q) {
          const uint8_t* p = j.to + static_cast<int64_t>(kb + q) * h + y0;
          auto at = [p, h](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + int64_t{16} * k * h)); };
          r[q] = _mm512_inserti32x4(
              _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(at(0)), at(1), 1), at(2), 2), at(3), 3);
        }
        turn_16x64(r);
        for (int32_t q = 0; q < 16 && y0 + q < h; ++q) {
          const int32_t y = y0 + q, col = j.f.base + kb + j.f.s * y;
          const __mmask64 m = inside(col, w);
          if (!m) continue;
          // Every pixel lies on one line of the family: written once, never read back here.
          uint8_t* o = j.parts[j.f_index] + static_cast<int64_t>(y) * w + col;
          if (m == ~0ull) _mm512_storeu_si512(o, r[q]);
          else _mm512_mask_storeu_epi8(o, m, r[q]);
        }
      }
  }
}

LINES_TARGET void row_lines(void* ctx, int32_t y0, int32_t y1) {
  const lines_job& j = *static_cast<const lines_job*>(ctx);
  const int64_t w = j.w;
  const dist_rule rule{j.table, j.gradient, {-1, 1, -w, w}};
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t at = static_cast<int64_t>(y) * j.w;
    const uint8_t* const parts[3] = {j.parts[0] + at, j.parts[1] + at, j.parts[2] + at};
    line_pass<row_line>(j.out + at, j.val + at, j.dist ? j.dist + at : nullptr, rule, j.w, y, j.h - 1 - y, parts);
  }
}

LINES_TARGET inline __m512i bytes_to_lanes(const uint8_t* p) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
}  // namespace ring_lines_impl
namespace rl = ring_lines_impl;

LINES_TARGET void ring_lines_pixels(uint32_t* dst, const uint32_t* keep, const uint8_t* b, const uint8_t* g,
                                    const uint8_t* r, int64_t n) {
  const __m512i alpha = _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u));
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_or_si512(_mm512_or_si512(rl::bytes_to_lanes(b + i), _mm512_slli_epi32(rl::bytes_to_lanes(g + i), 8)),
                                      _mm512_slli_epi32(rl::bytes_to_lanes(r + i), 16));
    _mm512_storeu_si512(dst + i, _mm512_ternarylogic_epi32(alpha, _mm512_loadu_si512(keep + i), v, 0xEA));
  }
  for (; i < n; ++i) dst[i] = (keep[i] & 0xFF000000u) | b[i] | uint32_t{g[i]} << 8 | uint32_t{r[i]} << 16;
}

void ring_lines::size(int32_t w, int32_t h) {
  w_ = w, h_ = h;
  pad_ = slack + std::max(w, h) + 64;
  const size_t plane = static_cast<size_t>(w) * h + 2 * pad_;
  const size_t turned = static_cast<size_t>(w + h - 1 + 64) * h + 2 * pad_;
  if (val_.size() < plane) val_.resize(plane);
  if (tv_.size() < turned) tv_.resize(turned), to_.resize(turned);
  if (parts_.size() < 3 * plane) parts_.resize(3 * plane);
}

uint8_t* ring_lines::dist() {
  const size_t plane = static_cast<size_t>(w_) * h_ + 2 * pad_;
  if (dist_.size() < plane) dist_.resize(plane);
  return dist_.data() + pad_;
}

void ring_lines::sum(uint8_t* out, const uint8_t* table, bool gradient) {
  const int32_t w = w_, h = h_;
  if (w <= 0 || h <= 0) return;
  if (!table && td_.size() < tv_.size()) td_.resize(tv_.size());
  const size_t plane = static_cast<size_t>(w) * h + 2 * pad_;
  uint8_t* parts = parts_.data() + pad_;
  rl::lines_job job{out,
                    {parts, parts + plane, parts + 2 * plane},
                    0,
                    val(),
                    table ? nullptr : dist(),
                    table,
                    gradient && table,
                    tv_.data() + pad_,
                    table ? nullptr : td_.data() + pad_,
                    to_.data() + pad_,
                    w,
                    h,
                    {0, 0, h}};
  const rl::family fams[3] = {{0, 0, w}, {1, -(h - 1), w + h - 1}, {-1, 0, w + h - 1}};
  for (int f = 0; f < 3; ++f) {
    job.f = fams[f];
    job.f_index = f;
    row_bands_run((job.f.lines + 63) / 64, rl::turn_tiles, &job);
    row_bands_run(job.f.lines, f == 0 ? rl::family_lines<rl::column_line> : rl::family_lines<rl::diagonal_line>, &job);
    row_bands_run((h + 63) / 64, rl::unturn, &job);
  }
  row_bands_run(h, rl::row_lines, &job);
}
SORM_AVX512_QUIET_END
#else
bool ring_lines_cpu() { return false; }
void ring_lines_pixels(uint32_t*, const uint32_t*, const uint8_t*, const uint8_t*, const uint8_t*, int64_t) {}
void ring_lines::size(int32_t w, int32_t h) { w_ = w, h_ = h; }
uint8_t* ring_lines::dist() { return nullptr; }
void ring_lines::sum(uint8_t*, const uint8_t*, bool) {}
#endif

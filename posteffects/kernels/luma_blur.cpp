// Luma blur kernels. The radius tables are made once per call (per frame).
#include "posteffects/kernels/luma_blur.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/mem.h"
#include "core/bands.h"
#include "gfx/avx512_quiet.h"
#include "gfx/kernel_clones.h"
#include "gfx/pe_kernels.h"
#include "posteffects/kernels/ring16.h"
#include "posteffects/kernels/ring_lines.h"

namespace {
int32_t clamp_r(int32_t r) { return r < 0 ? 0 : r > 255 ? 255 : r; }

void luma_table(int32_t* d, int32_t direction, int32_t r) {
  for (int32_t s = 0; s < 768; ++s) d[s] = (direction ? s : 767 - s) * r / 767;
}
void rgb_table(int32_t* d, int32_t direction, int32_t r) {
  for (int32_t v = 0; v < 256; ++v) d[v] = (direction ? v : 255 - v) * r / 255;
}

// The eight ring positions of (x, y) at distance d, as the reference names them.
struct ring {
  int32_t up, down, left, right;
};
ring ring_at(int32_t x, int32_t y, int32_t d, int32_t w, int32_t h) {
  return {y - d >= 0 ? y - d : y, y + d < h ? y + d : y, x - d >= 0 ? x - d : x, x + d < w ? x + d : x};
}

// The eight ring points g around (x, y); px(x, y) reads a pixel.
template <class Px>
std::array<uint32_t, 8> ring_points_ref(Px px, int32_t x, int32_t y, const ring& g) {
  return {px(g.left, y),    px(g.right, y),    px(x, g.up),        px(x, g.down),
          px(g.left, g.up), px(g.right, g.up), px(g.left, g.down), px(g.right, g.down)};
}

// Channel c of o becomes the sum of channel c of the ring points s, each divided by 8.
void ring_channel_ref(uint32_t& o, const std::array<uint32_t, 8>& s, int32_t c) {
  uint32_t sum = 0;
  for (const uint32_t q : s) sum += ((q >> (8 * c)) & 255) / 8;
  o = (o & ~(255u << (8 * c))) | sum << (8 * c);
}

// The eight ring points of pixel x of `row` (row y) at distance dd, steps off the frame left
// out, each shifted down by 3 and kept to the fields of m (elements are pixels or plane bytes).
template <class T>
[[gnu::always_inline]] inline uint32_t ring_sum_at(const T* row, int32_t x, int32_t y, int32_t dd, int32_t w, int32_t h,
                                                   uint32_t m) {
  const int64_t up = y - dd >= 0 ? -static_cast<int64_t>(dd) * w : 0;
  const int64_t dn = y + dd < h ? static_cast<int64_t>(dd) * w : 0;
  const int32_t l = x - dd >= 0 ? x - dd : x;
  const int32_t rr = x + dd < w ? x + dd : x;
  const auto at = [&](int64_t i) { return (static_cast<uint32_t>(row[i]) >> 3) & m; };
  return at(l) + at(rr) + at(x + up) + at(x + dn) + at(l + up) + at(rr + up) + at(l + dn) + at(rr + dn);
}
}  // namespace

bool pe_luma_blur_lanes_allowed = true;
bool pe_luma_blur_wide_allowed = true;
bool pe_luma_blur_lines_allowed = true;

namespace {
#if defined(__x86_64__)
bool luma_cpu_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// The eight ring offsets of eight pixels (x .. x+7, row y) at distances g, in elements, each
// step kept only where it stays inside the frame: left il, right ir, rows up uo and down doo.
struct ring8 {
  __m256i il, ir, uo, doo, xs;
};
__attribute__((target("avx2"))) inline ring8 ring_lanes(__m256i g, int32_t x, int32_t y, int32_t w, int32_t h) {
  const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i room_r = _mm256_sub_epi32(_mm256_set1_epi32(w - 1), xs);
  const __m256i wv = _mm256_set1_epi32(w);
  const __m256i lo = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, xs), g);
  const __m256i ro = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, room_r), g);
  const __m256i uo = _mm256_mullo_epi32(_mm256_andnot_si256(_mm256_cmpgt_epi32(g, _mm256_set1_epi32(y)), g), wv);
  const __m256i doo =
      _mm256_mullo_epi32(_mm256_andnot_si256(_mm256_cmpgt_epi32(g, _mm256_set1_epi32(h - 1 - y)), g), wv);
  return {_mm256_sub_epi32(xs, lo), _mm256_add_epi32(xs, ro), uo, doo, xs};
}

// The eight ring points gathered from base (elements of `scale` bytes: 4 for pixels, 1 for a
// byte plane read four bytes at a time), each divided by 8 and kept to the 5-bit fields of
// `fields`; eight such fields stay below 256, so they add up side by side.
template <int scale>
__attribute__((target("avx2"))) inline __m256i ring_sum(const int* base, const ring8& q, __m256i fields) {
#define at(idx) _mm256_and_si256(_mm256_srli_epi32(_mm256_i32gather_epi32(base, idx, scale), 3), fields)
  __m256i sum = _mm256_add_epi32(at(q.il), at(q.ir));
  sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(_mm256_sub_epi32(q.xs, q.uo)), at(_mm256_add_epi32(q.xs, q.doo))));
  sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(_mm256_sub_epi32(q.il, q.uo)), at(_mm256_sub_epi32(q.ir, q.uo))));
  sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(_mm256_add_epi32(q.il, q.doo)), at(_mm256_add_epi32(q.ir, q.doo))));
#undef at
  return sum;
}

// Pixels x0 .. of row y of the luma pass, eight a step with gathers, up to x1; returns the first
// pixel not done. Offsets are from the row's start; the ring rows lie inside the frame. Eight
// pixels of one radius whose left and right steps each stay in the row (or each fall back) read
// their ring with plain loads: black stretches are common and all take d[0].
__attribute__((target("avx2"))) int32_t luma_row_avx2(uint32_t* out, const uint32_t* src, const int32_t* d,
                                                      int32_t y, int32_t x0, int32_t x1) {
  const int32_t w = screen_width, h = screen_height;
  const int* base = reinterpret_cast<const int*>(src + static_cast<int64_t>(y) * w);
  const __m256i m5 = _mm256_set1_epi32(0x001F1F1F), alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i ones = _mm256_set1_epi32(0x00010101), one16 = _mm256_set1_epi16(1);
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + x));
    const __m256i s = _mm256_madd_epi16(_mm256_maddubs_epi16(p, ones), one16);
    __m256i dv;
    int32_t dd;
    bool one = true;
    if (_mm256_testz_si256(s, s)) {
      dd = d[0];
      dv = _mm256_set1_epi32(dd);
    } else {
      dv = _mm256_i32gather_epi32(d, s, 4);
      dd = _mm256_cvtsi256_si32(dv);
      one = _mm256_movemask_epi8(_mm256_cmpeq_epi32(dv, _mm256_set1_epi32(dd))) == -1;
    }
    const int32_t l = x - dd >= 0 ? x - dd : x + 7 - dd < 0 ? x : -1;
    const int32_t rr = x + 7 + dd < w ? x + dd : x + dd >= w ? x : -1;
    __m256i sum;
    if (one && l >= 0 && rr >= 0) {
      const int64_t up = y - dd >= 0 ? -static_cast<int64_t>(dd) * w : 0;
      const int64_t dn = y + dd < h ? static_cast<int64_t>(dd) * w : 0;
#define at(i) _mm256_and_si256(_mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + (i))), 3), m5)
      sum = _mm256_add_epi32(at(l), at(rr));
      sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(x + up), at(x + dn)));
      sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(l + up), at(rr + up)));
      sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(l + dn), at(rr + dn)));
#undef at
    } else {
      sum = ring_sum<4>(base, ring_lanes(dv, x, y, w, h), m5);
    }
    __m256i* o = reinterpret_cast<__m256i*>(out + x);
    _mm256_storeu_si256(o, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(o), alpha), sum));
  }
  return x;
}

// Row y of one colour plane of the per-channel pass, eight pixels a step; ring points are
// gathered four bytes at a time from the plane, their low byte kept. Colour 0 writes the
// pixel (fourth byte kept), the others add their byte. Returns the first pixel not done.
__attribute__((target("avx2"))) int32_t rgb_row_avx2(uint32_t* out, const uint8_t* plane, int32_t y,
                                                     int32_t direction, int32_t r, int c, int32_t x0) {
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* mid = plane + static_cast<int64_t>(y) * w;
  const int* base = reinterpret_cast<const int*>(mid);
  const __m256i low5 = _mm256_set1_epi32(31), flip = _mm256_set1_epi32(direction ? 0 : 255);
  const __m256i rv = _mm256_set1_epi32(r), magic = _mm256_set1_epi32(32897);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i sh = _mm_cvtsi32_si128(8 * c);
  int32_t x = x0;
  for (; x + 8 <= w; x += 8) {
    // n r / 255 = (n r 32897) >> 23 for n r up to 65025.
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + x)));
    const __m256i g = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(_mm256_xor_si256(v, flip), rv), magic), 23);
    const __m256i sum = ring_sum<1>(base, ring_lanes(g, x, y, w, h), low5);
    __m256i* o = reinterpret_cast<__m256i*>(out + x);
    const __m256i prev = _mm256_loadu_si256(o);
    _mm256_storeu_si256(o, _mm256_or_si256(c == 0 ? _mm256_and_si256(prev, alpha) : prev, _mm256_sll_epi32(sum, sh)));
  }
  return x;
}

// The same sixteen pixels a step, 64 a row window (ring16.h); returns the first pixel not done
// (all of them unless the row is shorter than a step).
SORM_AVX512_QUIET_BEGIN
RING16_TARGET int32_t rgb_row_wide(uint32_t* out, const uint8_t* plane, int32_t y, int32_t direction, int32_t r,
                                   int c) {
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* mid = plane + static_cast<int64_t>(y) * w;
  const __m512i flip = _mm512_set1_epi32(direction ? 0 : 255), rv = _mm512_set1_epi32(r);
  const __m512i magic = _mm512_set1_epi32(32897), alpha = _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i sh = _mm_cvtsi32_si128(8 * c);
  ring16_window win;
  if (w < 16) return 0;
  // The last step may go back over pixels already done: it writes the same bytes again.
  for (int32_t x = 0, x0 = -64; x < w; x += 16) {
    if (x + 16 > w) x = w - 16;
    if (x < x0 || x + 16 > x0 + 64) ring16_window_load(win, mid, x0 = x, w);
    const __m512i v = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + x)));
    const __m512i g = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_mullo_epi32(_mm512_xor_si512(v, flip), rv), magic), 23);
    const __m512i sum = ring16_sum(plane, win, x0, x, y, g, w, h);
    __m512i* o = reinterpret_cast<__m512i*>(out + x);
    const __m512i prev = _mm512_loadu_si512(o);
    _mm512_storeu_si512(o, _mm512_or_si512(c == 0 ? _mm512_and_si512(prev, alpha) : prev, _mm512_sll_epi32(sum, sh)));
  }
  return w;
}
SORM_AVX512_QUIET_END

// The per-channel pass one colour at a time on a byte plane of that colour: at 1280x720 the
// plane (0.9 MB) stays in the core's second-level cache while ring points up to 255 rows away
// are read, where the interleaved frame (3.7 MB) would not.
struct rgb_job {
  const uint32_t* src;
  uint32_t* dst;
  uint8_t* plane;
  int32_t direction, r, c;
  bool wide;
};

void rgb_plane_rows(void* job, int32_t y0, int32_t y1) {
  const rgb_job& j = *static_cast<const rgb_job*>(job);
  const int64_t w = screen_width, sh = 8 * j.c;
  if (j.wide) {
    ring16_plane_bytes(j.plane, j.src, y0 * w, y1 * w, j.c);
    return;
  }
  for (int64_t i = y0 * w; i < y1 * w; ++i) j.plane[i] = static_cast<uint8_t>(j.src[i] >> sh);
}

void rgb_rows(void* job, int32_t y0, int32_t y1) {
  const rgb_job& j = *static_cast<const rgb_job*>(job);
  const int32_t w = screen_width, h = screen_height, c = j.c, r = j.r;
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* o = j.dst + static_cast<int64_t>(y) * w;
    const uint8_t* row = j.plane + static_cast<int64_t>(y) * w;
    const int32_t x0 = j.wide ? rgb_row_wide(o, j.plane, y, j.direction, r, c) : 0;
    for (int32_t x = rgb_row_avx2(o, j.plane, y, j.direction, r, c, x0); x < w; ++x) {
      const int32_t v = row[x];
      const uint32_t sum = ring_sum_at(row, x, y, (j.direction ? v : 255 - v) * r / 255, w, h, 0x1Fu);
      o[x] = c == 0 ? (o[x] & 0xFF000000u) | sum : o[x] | sum << (8 * c);
    }
  }
}

// The per-channel pass one colour at a time on a byte plane of that colour: at 1280x720 the
// plane (0.9 MB) stays in the core's second-level cache while ring points up to 255 rows away
// are read, where the interleaved frame (3.7 MB) would not. Plane and rows go in bands.
void rgb_pass_planes(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  thread_local std::vector<uint8_t> plane_buf;
  if (plane_buf.size() < static_cast<size_t>(n) + 4) plane_buf.resize(static_cast<size_t>(n) + 4);
  std::memset(plane_buf.data() + n, 0, 4);
  for (int c = 0; c < 3; ++c) {
    rgb_job job{src, dst, plane_buf.data(), direction, r, c, pe_luma_blur_wide_allowed && ring16_cpu()};
    row_bands_run(screen_height, rgb_plane_rows, &job);
    row_bands_run(screen_height, rgb_rows, &job);
  }
}

// The per-channel pass by line passes (ring_lines.h): per colour a value plane and a distance
// plane, the ring sums into a byte plane, then the three sums into the pixels.
struct rgb_lines_job {
  const uint32_t* src;
  uint32_t* dst;
  ring_lines* lines;
  uint8_t* sums[3];
  const uint8_t* table;
  int c;
};

// Byte c of each pixel (its distance comes from the table in the line passes).
RING16_TARGET void rgb_lines_planes(void* job, int32_t y0, int32_t y1) {
  const rgb_lines_job& j = *static_cast<const rgb_lines_job*>(job);
  const int64_t w = screen_width;
  ring16_plane_bytes(j.lines->val(), j.src, y0 * w, y1 * w, j.c);
}

void rgb_lines_pixels(void* job, int32_t y0, int32_t y1) {
  const rgb_lines_job& j = *static_cast<const rgb_lines_job*>(job);
  const int64_t w = screen_width, i = y0 * w;
  ring_lines_pixels(j.dst + i, j.dst + i, j.sums[0] + i, j.sums[1] + i, j.sums[2] + i, (y1 - y0) * w);
}

void rgb_pass_lines(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  const int32_t w = screen_width, h = screen_height;
  const int64_t n = static_cast<int64_t>(w) * h;
  thread_local ring_lines lines;
  thread_local std::vector<uint8_t> sums;
  lines.size(w, h);
  if (sums.size() < static_cast<size_t>(3 * n)) sums.resize(static_cast<size_t>(3 * n));
  int32_t d[256];
  rgb_table(d, direction, r);
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(d[v]);
  rgb_lines_job job{src, dst, &lines, {sums.data(), sums.data() + n, sums.data() + 2 * n}, table, 0};
  for (int c = 0; c < 3; ++c) {
    job.c = c;
    row_bands_run(h, rgb_lines_planes, &job);
    lines.sum(job.sums[c], table);
  }
  row_bands_run(h, rgb_lines_pixels, &job);
}
#endif
}  // namespace

void pe_luma_blur_pass_ref(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[768];
  luma_table(d, direction, clamp_r(r));
  auto px = [&](int32_t x, int32_t y) { return src[static_cast<int64_t>(y) * w + x]; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = px(x, y);
      const ring g = ring_at(x, y, d[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)], w, h);
      const auto s = ring_points_ref(px, x, y, g);
      uint32_t& o = dst[static_cast<int64_t>(y) * w + x];
      for (int32_t c = 0; c < 3; ++c) ring_channel_ref(o, s, c);
    }
}

// The channels divided by 8 first fit in 5 bits each; eight of them stay below 256, so the
// three channels add up side by side in one word.
namespace {
struct luma_job {
  const uint32_t* src;
  uint32_t* dst;
  const int32_t* d;
  const int32_t* lit;  // per row: first and last column whose B, G or R is not 0 (first > last: none)
};

// True when none of the sixteen pixels from p has a colour byte set.
bool black16(const uint32_t* p) {
#if defined(__x86_64__)
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                   _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
  const __m128i rgb = _mm_and_si128(any, _mm_set1_epi32(0x00FFFFFF));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(rgb, _mm_setzero_si128())) == 0xFFFF;
#else
  uint32_t any = 0;
  for (int32_t k = 0; k < 16; ++k) any |= p[k];
  return !(any & 0x00FFFFFFu);
#endif
}

// Rows y0 .. y1 - 1 of the lit columns: a row's first and last pixel with any colour, found
// sixteen pixels a look from either end.
void lit_rows(void* job, int32_t y0, int32_t y1) {
  const luma_job& j = *static_cast<const luma_job*>(job);
  const int32_t w = screen_width;
  auto* lit = const_cast<int32_t*>(j.lit);
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* row = j.src + static_cast<int64_t>(y) * w;
    int32_t a = 0;
    while (a + 16 <= w && black16(row + a)) a += 16;
    while (a < w && !(row[a] & 0x00FFFFFFu)) ++a;
    int32_t b = w - 1;
    if (a < w) {
      while (b - 15 > a && black16(row + b - 15)) b -= 16;
      while (!(row[b] & 0x00FFFFFFu)) --b;
    }
    lit[2 * y] = a < w ? a : w;
    lit[2 * y + 1] = a < w ? b : -1;
  }
}

// Only the alpha bytes of n pixels stay.
void keep_alpha(uint32_t* o, int32_t n) {
  for (int32_t x = 0; x < n; ++x) o[x] &= 0xFF000000u;
}

// Rows y0 .. y1 - 1 of the luma pass: one band. A black pixel's ring lies d[0] off in
// {x - d[0], x, x + d[0]} x {up, y, down}: where none of these columns of the three rows holds
// a coloured pixel, the sum is 0 and only the alpha byte stays.
SORM_CLONES void luma_rows(void* job, int32_t y0, int32_t y1) {
  const luma_job& j = *static_cast<const luma_job*>(job);
  const int32_t w = screen_width, h = screen_height;
  const int32_t* d = j.d;
  const int32_t d0 = d[0];
  constexpr uint32_t M = 0x001F1F1Fu;
#if defined(__x86_64__)
  const bool lanes = pe_luma_blur_lanes_allowed && luma_cpu_avx2();
#endif
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* row = j.src + static_cast<int64_t>(y) * w;
    uint32_t* o = j.dst + static_cast<int64_t>(y) * w;
    const int32_t up = y - d0 >= 0 ? y - d0 : y, dn = y + d0 < h ? y + d0 : y;
    const int32_t a = std::min({j.lit[2 * y], j.lit[2 * up], j.lit[2 * dn]});
    const int32_t b = std::max({j.lit[2 * y + 1], j.lit[2 * up + 1], j.lit[2 * dn + 1]});
    if (a > b) {
      keep_alpha(o, w);
      continue;
    }
    const int32_t x0 = a - d0 > 0 ? a - d0 : 0, x1 = b + d0 + 1 < w ? b + d0 + 1 : w;
    keep_alpha(o, x0);
    int32_t x = x0;
#if defined(__x86_64__)
    if (lanes) x = luma_row_avx2(o, j.src, d, y, x0, x1);
#endif
    for (; x < x1; ++x) {
      const uint32_t p = row[x];
      const int32_t dd = d[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
      o[x] = (o[x] & 0xFF000000u) | ring_sum_at(row, x, y, dd, w, h, M);
    }
    keep_alpha(o + x1, w - x1);
  }
}
}  // namespace

// Rows in bands that idle render threads may take; each band writes only its own rows. The
// lit columns of every row come first, so dark areas far from any colour are skipped.
void pe_luma_blur_pass(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst || screen_width <= 0 || screen_height <= 0) return;
  int32_t d[768];
  luma_table(d, direction, clamp_r(r));
  thread_local std::vector<int32_t> lit;
  lit.resize(static_cast<size_t>(screen_height) * 2);
  luma_job job{src, dst, d, lit.data()};
  row_bands_run(screen_height, lit_rows, &job);
  row_bands_run(screen_height, luma_rows, &job);
}

void pe_luma_blur_rgb_pass_ref(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[256];
  rgb_table(d, direction, clamp_r(r));
  auto px = [&](int32_t x, int32_t y) { return src[static_cast<int64_t>(y) * w + x]; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = px(x, y);
      uint32_t& o = dst[static_cast<int64_t>(y) * w + x];
      for (int32_t c = 0; c < 3; ++c)
        ring_channel_ref(o, ring_points_ref(px, x, y, ring_at(x, y, d[(p >> (8 * c)) & 255], w, h)), c);
    }
}

SORM_CLONES void pe_luma_blur_rgb_pass(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[256];
  rgb_table(d, direction, clamp_r(r));
#if defined(__x86_64__)
  // At r 1 nearly every radius is 0 and sixteen-lane steps skip their gathers.
  if (pe_luma_blur_lanes_allowed && pe_luma_blur_wide_allowed && pe_luma_blur_lines_allowed && ring_lines_cpu() &&
      w > 0 && h > 0 && clamp_r(r) > 1) {
    rgb_pass_lines(src, dst, direction, clamp_r(r));
    return;
  }
  if (pe_luma_blur_lanes_allowed && luma_cpu_avx2() && w > 0 && h > 0) {
    rgb_pass_planes(src, dst, direction, clamp_r(r));
    return;
  }
#endif
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = src + static_cast<int64_t>(y) * w;
    uint32_t* o = dst + static_cast<int64_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      uint32_t out = o[x] & 0xFF000000u;
      for (int32_t c = 0; c < 3; ++c) out |= ring_sum_at(row, x, y, d[(p >> (8 * c)) & 255], w, h, 0x1Fu << (8 * c));
      o[x] = out;
    }
  }
}

void pe_luma_blur_kernel(uint32_t** frame, int32_t index, int32_t direction, int32_t r) {
  uint32_t*& work = pe_work_frame(index);
  if (!frame || !*frame || !work) return;
  pe_luma_blur_pass(*frame, work, direction, r);
  mem_swap_ptr(*frame, work);
}

void pe_luma_blur_rgb_kernel(uint32_t** frame, int32_t index, int32_t direction, int32_t r) {
  uint32_t*& work = pe_work_frame(index);
  if (!frame || !*frame || !work) return;
  pe_luma_blur_rgb_pass(*frame, work, direction, r);
  mem_swap_ptr(*frame, work);
}

// Relief kernels: the light-picture lookup, the ring blur and the iso-lines, each with a plain
// `_ref` form that follows the definition step by step.
#include "posteffects/kernels/relief.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/mem.h"
#include "core/bands.h"
#include "mixer/kernels/mix_kernels.h"
#include "gfx/avx512_quiet.h"
#include "gfx/pe_kernels.h"
#include "posteffects/kernels/ring16.h"
#include "posteffects/kernels/ring_lines.h"

namespace {
inline uint8_t byte_at(const uint32_t* f, int64_t i, int c) { return static_cast<uint8_t>(f[i] >> (8 * c)); }
inline bool frame_fits() { return screen_width >= 3 && screen_height >= 3; }
inline int64_t frame_pixels() { return static_cast<int64_t>(screen_width) * screen_height; }
}  // namespace

void pe_emboss_curve(int32_t level, uint8_t* c) {
  level = level < 0 ? 0 : level > 127 ? 127 : level;
  for (int32_t i = 0; i < 256; ++i) {
    int32_t v = level < 64 ? i + (emboss_curve_drop[i] - i) * (63 - level) / 63
                           : i + (level - 64) * (emboss_curve_lift[i] - i) / 63;
    c[i] = static_cast<uint8_t>(v);
  }
}

void pe_emboss_table_build(uint8_t* table, const uint8_t* light, int32_t x, int32_t y, int32_t level) {
  if (!table || !light) return;
  x = x < -32 ? -32 : x > 32 ? 32 : x;
  y = y < -32 ? -32 : y > 32 ? 32 : y;
  uint8_t c[256];
  pe_emboss_curve(level, c);
  for (int32_t r = 0; r < 256; ++r) {
    uint8_t* row = table + static_cast<int64_t>(128 + y + r) * 512 + 128 + x;
    const uint8_t* src = light + r * 256;
    for (int32_t q = 0; q < 256; ++q) row[q] = c[src[q]];
  }
}

void pe_emboss_relief_ref(uint32_t* dst, const uint32_t* src, const uint8_t* table) {
  const int32_t w = screen_width, h = screen_height;
  if (!frame_fits()) return;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t i = static_cast<int64_t>(y) * w + x;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        dst[i] = 0;
        continue;
      }
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const int32_t hx = byte_at(src, i - 1, c) - byte_at(src, i + 1, c) + 255;
        const int32_t vy = byte_at(src, i - w, c) - byte_at(src, i + w, c) + 255;
        out |= static_cast<uint32_t>(table[hx + 512 * vy]) << (8 * c);
      }
      dst[i] = out;
    }
}

namespace {
// Inner pixels x0..x1-1 of one row, one pixel at a time.
inline void relief_row_scalar(uint32_t* out, const uint8_t* up, const uint8_t* mid, const uint8_t* dn,
                              const uint8_t* t0, int32_t x0, int32_t x1) {
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t k = 4 * x;
    const uint32_t b = t0[(mid[k - 4] - mid[k + 4]) + 512 * (up[k] - dn[k])];
    const uint32_t g = t0[(mid[k - 3] - mid[k + 5]) + 512 * (up[k + 1] - dn[k + 1])];
    const uint32_t r = t0[(mid[k - 2] - mid[k + 6]) + 512 * (up[k + 2] - dn[k + 2])];
    out[x] = b | g << 8 | r << 16;
  }
}

#if defined(__x86_64__)
// Eight pixels a step with gathers from the table; returns the first pixel not done. The
// gathers read four bytes at a cell; the farthest cell (510, 510) plus three stays inside the
// 512 x 512 table.
__attribute__((target("avx2"))) int32_t relief_row_avx2(uint32_t* out, const uint32_t* up, const uint32_t* mid,
                                                         const uint32_t* dn, const uint8_t* t0, int32_t w) {
  const __m256i lo = _mm256_set1_epi32(255);
  int32_t x = 1;
  for (; x + 8 <= w - 1; x += 8) {
    const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mid + x - 1));
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mid + x + 1));
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dn + x));
    __m256i acc = _mm256_setzero_si256();
    alignas(32) int32_t red[8];
    for (int c = 0; c < 3; ++c) {
      const __m128i sh = _mm_cvtsi32_si128(8 * c);
      const __m256i h = _mm256_sub_epi32(_mm256_and_si256(_mm256_srl_epi32(l, sh), lo),
                                         _mm256_and_si256(_mm256_srl_epi32(r, sh), lo));
      const __m256i v = _mm256_sub_epi32(_mm256_and_si256(_mm256_srl_epi32(u, sh), lo),
                                         _mm256_and_si256(_mm256_srl_epi32(d, sh), lo));
      const __m256i idx = _mm256_add_epi32(h, _mm256_slli_epi32(v, 9));
      if (c == 2) {
        // The third byte's cells by plain loads, which run beside the other two gathers.
        _mm256_store_si256(reinterpret_cast<__m256i*>(red), idx);
        break;
      }
      const __m256i cell = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(t0), idx, 1), lo);
      acc = _mm256_or_si256(acc, _mm256_sll_epi32(cell, sh));
    }
    const __m256i third = _mm256_setr_epi32(t0[red[0]], t0[red[1]], t0[red[2]], t0[red[3]], t0[red[4]], t0[red[5]],
                                            t0[red[6]], t0[red[7]]);
    acc = _mm256_or_si256(acc, _mm256_slli_epi32(third, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), acc);
  }
  return x;
}
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif
}  // namespace

void pe_emboss_relief(uint32_t* dst, const uint32_t* src, const uint8_t* table) {
  const int32_t w = screen_width, h = screen_height;
  if (!frame_fits()) return;
  // The table centred on zero gradient: row and column offsets may then be signed.
  const uint8_t* t0 = table + 255 + 512 * 255;
  std::memset(dst, 0, static_cast<size_t>(w) * 4);
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint32_t* up32 = src + static_cast<int64_t>(y - 1) * w;
    const uint8_t* up = reinterpret_cast<const uint8_t*>(up32);
    const uint8_t* mid = up + 4 * static_cast<int64_t>(w);
    const uint8_t* dn = mid + 4 * static_cast<int64_t>(w);
    uint32_t* out = dst + static_cast<int64_t>(y) * w;
    out[0] = 0;
    out[w - 1] = 0;
    int32_t x = 1;
#if defined(__x86_64__)
    if (pe_relief_lanes_allowed && has_avx2())
      x = relief_row_avx2(out, up32, up32 + w, up32 + 2 * static_cast<int64_t>(w), t0, w);
#endif
    relief_row_scalar(out, up, mid, dn, t0, x, w - 1);
  }
  std::memset(dst + static_cast<int64_t>(h - 1) * w, 0, static_cast<size_t>(w) * 4);
}

void pe_edge_fill(uint32_t* f) {
  const int32_t w = screen_width, h = screen_height;
  if (!f || !frame_fits()) return;
  const int64_t last = static_cast<int64_t>(h - 1) * w;
  std::memcpy(f + 1, f + w + 1, static_cast<size_t>(w - 2) * 4);
  std::memcpy(f + last + 1, f + last - w + 1, static_cast<size_t>(w - 2) * 4);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = f + static_cast<int64_t>(y) * w;
    row[0] = row[1];
    row[w - 1] = row[w - 2];
  }
}

void pe_emboss_kernel(uint32_t** frame, int32_t stage, const uint8_t* table, int32_t type, int32_t level) {
  uint32_t* work = pe_work_frame(stage);
  if (!frame || !*frame || !work || work == *frame || !table || !frame_fits()) return;
  pe_emboss_relief(work, *frame, table);
  level = level < 0 ? 0 : level > 127 ? 127 : level;
  if (type == 0)
    mix_blend_frames(*frame, work, level * 255 / 127, frame_pixels());
  else if (type == 1)
    mix_add_sat(*frame, work);
  else if (type == 2)
    mix_sub_sat(*frame, work);
  pe_edge_fill(*frame);
}

namespace {
// A(d) of the ring radius over d = -255..255, already halved: index d + 255.
void blur_radius_half(int32_t s, uint8_t* half) {
  for (int32_t d = -255; d <= 255; ++d) {
    const int32_t a = d >= 0 ? s * d / 255 : s * (-d - 1) / 255;
    half[d + 255] = static_cast<uint8_t>(a >> 1);
  }
}
// Outer rows and columns and every fourth byte come from the input.
void blur_frame_edges(uint32_t* dst, const uint32_t* src) {
  const int32_t w = screen_width, h = screen_height;
  std::memcpy(dst, src, static_cast<size_t>(w) * 4);
  const int64_t last = static_cast<int64_t>(h - 1) * w;
  std::memcpy(dst + last, src + last, static_cast<size_t>(w) * 4);
  for (int32_t y = 1; y < h - 1; ++y) {
    const int64_t i = static_cast<int64_t>(y) * w;
    dst[i] = src[i];
    dst[i + w - 1] = src[i + w - 1];
  }
}
}  // namespace

void pe_emboss_blur_pass_ref(uint32_t* dst, const uint32_t* src, int32_t s) {
  const int32_t w = screen_width, h = screen_height;
  if (!frame_fits() || s < 1) return;
  s = s > 255 ? 255 : s;
  auto A = [s](int32_t d) { return d >= 0 ? s * d / 255 : s * (-d - 1) / 255; };
  blur_frame_edges(dst, src);
  for (int32_t y = 1; y < h - 1; ++y)
    for (int32_t x = 1; x < w - 1; ++x) {
      const int64_t i = static_cast<int64_t>(y) * w + x;
      uint32_t out = src[i] & 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        auto P = [&](int32_t px, int32_t py) { return byte_at(src, static_cast<int64_t>(py) * w + px, c); };
        const int32_t g = (A(P(x - 1, y) - P(x + 1, y)) >> 1) + (A(P(x, y - 1) - P(x, y + 1)) >> 1);
        const int32_t l = x - g >= 0 ? g : 0, r = x + g <= w - 1 ? g : 0;
        const int32_t u = y - g >= 0 ? g : 0, d = y + g <= h - 1 ? g : 0;
        const int32_t sum = P(x - l, y) / 8 + P(x + r, y) / 8 + P(x, y - u) / 8 + P(x, y + d) / 8 +
                            P(x - l, y - u) / 8 + P(x + r, y - u) / 8 + P(x - l, y + d) / 8 +
                            P(x + r, y + d) / 8;
        out |= static_cast<uint32_t>(sum) << (8 * c);
      }
      dst[i] = out;
    }
}

bool pe_relief_lanes_allowed = true;
bool pe_relief_wide_allowed = true;
bool pe_relief_lines_allowed = true;

// The fast ring blur works one colour byte at a time on a byte plane of that colour: at
// 1280x720 the plane (0.9 MB) stays in the core's second-level cache while the ring points,
// up to 254 rows away, are read, where the interleaved frame (3.7 MB) would not. The first
// colour's pass writes the whole pixel (fourth byte from src), the others add their byte.
namespace {
// Byte c of pixels i0 .. i1 - 1 into the plane (which ends in four zero bytes for the
// four-byte gathers).
void plane_rows_of(uint8_t* plane, const uint32_t* src, int64_t i0, int64_t i1, int c) {
  const int sh = 8 * c;
  for (int64_t i = i0; i < i1; ++i) plane[i] = static_cast<uint8_t>(src[i] >> sh);
}

// Inner pixels x0 .. w-2 of row y of one colour plane, one pixel at a time.
void blur_plane_row(uint32_t* out, const uint32_t* in, const uint8_t* plane, const uint8_t* half, int32_t y,
                    int32_t x0, int c) {
  const int32_t w = screen_width, h = screen_height;
  const int64_t stride = w;
  const uint8_t* row = plane + y * stride;
  for (int32_t x = x0; x < w - 1; ++x) {
    const uint8_t* p = row + x;
    const int32_t g = half[p[-1] - p[1]] + half[p[-stride] - p[stride]];
    const int64_t l = x - g >= 0 ? -g : 0, r = x + g <= w - 1 ? g : 0;
    const int64_t u = y - g >= 0 ? -stride * g : 0, d = y + g <= h - 1 ? stride * g : 0;
    const uint32_t sum = (p[l] >> 3) + (p[r] >> 3) + (p[u] >> 3) + (p[d] >> 3) + (p[l + u] >> 3) +
                         (p[r + u] >> 3) + (p[l + d] >> 3) + (p[r + d] >> 3);
    out[x] = c == 0 ? (in[x] & 0xFF000000u) | sum : out[x] | sum << (8 * c);
  }
}

#if defined(__x86_64__)
// The radius half A(d) >> 1: with m = d >= 0 ? d : -d - 1 (= d ^ (d >> 31)), s m / 255 =
// (s m 32897) >> 23 for s m up to 65025.
__attribute__((target("avx2"))) inline __m256i blur_half(__m256i d, __m256i sv, __m256i magic) {
  const __m256i m = _mm256_xor_si256(d, _mm256_srai_epi32(d, 31));
  return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(m, sv), magic), 24);
}
__attribute__((target("avx2"))) inline __m256i bytes8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
// Inner pixels 1.. of row y of one colour plane, eight a step; returns the first pixel not
// done. Ring points are gathered four bytes at a time from the plane, their low byte kept.
__attribute__((target("avx2"))) int32_t blur_plane_row_avx2(uint32_t* out, const uint32_t* in, const uint8_t* plane,
                                                            int32_t y, int32_t s, int c, int32_t x0) {
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* mid = plane + static_cast<int64_t>(y) * w;
  const int* base = reinterpret_cast<const int*>(mid);
  const __m256i low5 = _mm256_set1_epi32(31);
  const __m256i sv = _mm256_set1_epi32(s), magic = _mm256_set1_epi32(32897);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), wv = _mm256_set1_epi32(w);
  const __m256i yv = _mm256_set1_epi32(y), room_dn = _mm256_set1_epi32(h - 1 - y);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i sh = _mm_cvtsi32_si128(8 * c);
  int32_t x = x0;
  for (; x + 8 <= w - 1; x += 8) {
    const __m256i dh = _mm256_sub_epi32(bytes8(mid + x - 1), bytes8(mid + x + 1));
    const __m256i dv = _mm256_sub_epi32(bytes8(mid + x - w), bytes8(mid + x + w));
    const __m256i g = _mm256_add_epi32(blur_half(dh, sv, magic), blur_half(dv, sv, magic));
    const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x), lane);
    const __m256i room_r = _mm256_sub_epi32(_mm256_set1_epi32(w - 1), xs);
    // A step is kept only where it stays inside the frame (g > room means it leaves).
    const __m256i lo = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, xs), g);
    const __m256i ro = _mm256_andnot_si256(_mm256_cmpgt_epi32(g, room_r), g);
    const __m256i uo = _mm256_mullo_epi32(_mm256_andnot_si256(_mm256_cmpgt_epi32(g, yv), g), wv);
    const __m256i doo = _mm256_mullo_epi32(_mm256_andnot_si256(_mm256_cmpgt_epi32(g, room_dn), g), wv);
    const __m256i il = _mm256_sub_epi32(xs, lo), ir = _mm256_add_epi32(xs, ro);
#define at(idx) _mm256_and_si256(_mm256_srli_epi32(_mm256_i32gather_epi32(base, idx, 1), 3), low5)
    __m256i sum = _mm256_add_epi32(at(il), at(ir));
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(_mm256_sub_epi32(xs, uo)), at(_mm256_add_epi32(xs, doo))));
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(_mm256_sub_epi32(il, uo)), at(_mm256_sub_epi32(ir, uo))));
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(at(_mm256_add_epi32(il, doo)), at(_mm256_add_epi32(ir, doo))));
#undef at
    __m256i* o = reinterpret_cast<__m256i*>(out + x);
    const __m256i prev = c == 0 ? _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), alpha)
                                : _mm256_loadu_si256(o);
    _mm256_storeu_si256(o, _mm256_or_si256(prev, _mm256_sll_epi32(sum, sh)));
  }
  return x;
}

SORM_AVX512_QUIET_BEGIN
RING16_TARGET inline __m512i blur_half16(__m512i d, __m512i sv, __m512i magic) {
  const __m512i m = _mm512_xor_si512(d, _mm512_srai_epi32(d, 31));
  return _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_mullo_epi32(m, sv), magic), 24);
}
RING16_TARGET inline __m512i bytes16(const uint8_t* p) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Inner pixels 1.. of row y, sixteen a step, 64 a row window (ring16.h); returns the first
// pixel not done (all of them unless the row is shorter than a step).
RING16_TARGET int32_t blur_plane_row_wide(uint32_t* out, const uint32_t* in, const uint8_t* plane, int32_t y,
                                          int32_t s, int c) {
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* mid = plane + static_cast<int64_t>(y) * w;
  const __m512i sv = _mm512_set1_epi32(s), magic = _mm512_set1_epi32(32897);
  const __m512i alpha = _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i sh = _mm_cvtsi32_si128(8 * c);
  ring16_window win;
  const int32_t end = w - 1;
  if (end - 1 < 16) return 1;
  // The last step may go back over pixels already done: it writes the same bytes again.
  for (int32_t x = 1, x0 = -64; x < end; x += 16) {
    if (x + 16 > end) x = end - 16;
    if (x < x0 || x + 16 > x0 + 64) ring16_window_load(win, mid, x0 = x, w);
    const __m512i dh = _mm512_sub_epi32(bytes16(mid + x - 1), bytes16(mid + x + 1));
    const __m512i dv = _mm512_sub_epi32(bytes16(mid + x - w), bytes16(mid + x + w));
    const __m512i sum =
        ring16_sum(plane, win, x0, x, y, _mm512_add_epi32(blur_half16(dh, sv, magic), blur_half16(dv, sv, magic)), w, h);
    __m512i* o = reinterpret_cast<__m512i*>(out + x);
    const __m512i prev = c == 0 ? _mm512_and_si512(_mm512_loadu_si512(in + x), alpha) : _mm512_loadu_si512(o);
    _mm512_storeu_si512(o, _mm512_or_si512(prev, _mm512_sll_epi32(sum, sh)));
  }
  return end;
}
SORM_AVX512_QUIET_END

// The ring blur by line passes (ring_lines.h): per colour the value plane and the radius of
// every inner pixel (0 on the outer rows and columns, whose sums are not used).
struct blur_lines_job {
  const uint32_t* src;
  uint32_t* dst;
  ring_lines* lines;
  uint8_t* sums[3];
  const uint8_t* half;
  int32_t s, c;
};

// Byte c of each pixel (the radii come from the neighbours' values in the line passes).
RING16_TARGET void blur_lines_planes(void* job, int32_t y0, int32_t y1) {
  const blur_lines_job& j = *static_cast<const blur_lines_job*>(job);
  const int64_t w = screen_width;
  ring16_plane_bytes(j.lines->val(), j.src, y0 * w, y1 * w, j.c);
}

// Inner pixels of rows 1 + b0 .. b1 from the three sums; the fourth byte from src.
void blur_lines_pixels(void* job, int32_t b0, int32_t b1) {
  const blur_lines_job& j = *static_cast<const blur_lines_job*>(job);
  const int64_t w = screen_width;
  for (int32_t y = b0 + 1; y < b1 + 1; ++y) {
    const int64_t i = y * w + 1;
    ring_lines_pixels(j.dst + i, j.src + i, j.sums[0] + i, j.sums[1] + i, j.sums[2] + i, w - 2);
  }
}

void blur_pass_lines(uint32_t* dst, const uint32_t* src, int32_t s, const uint8_t* half) {
  const int32_t w = screen_width, h = screen_height;
  const int64_t n = frame_pixels();
  thread_local ring_lines lines;
  thread_local std::vector<uint8_t> sums;
  lines.size(w, h);
  if (sums.size() < static_cast<size_t>(3 * n)) sums.resize(static_cast<size_t>(3 * n));
  blur_lines_job job{src, dst, &lines, {sums.data(), sums.data() + n, sums.data() + 2 * n}, half, s, 0};
  for (int c = 0; c < 3; ++c) {
    job.c = c;
    row_bands_run(h, blur_lines_planes, &job);
    // half[m] for m = 0 .. 255 is the radius half of a step m (or -m - 1).
    lines.sum(job.sums[c], half, true);
  }
  row_bands_run(h - 2, blur_lines_pixels, &job);
}
#endif
}  // namespace

namespace {
// One colour's pass over bands of rows; each band writes only its own rows.
struct ring_blur_job {
  uint32_t* dst;
  const uint32_t* src;
  uint8_t* plane;
  const uint8_t* half;
  int32_t s, c;
  bool lanes = false, wide = false;
};
void ring_blur_plane_rows(void* job, int32_t y0, int32_t y1) {
  const ring_blur_job& j = *static_cast<const ring_blur_job*>(job);
  const int64_t w = screen_width;
#if defined(__x86_64__)
  if (j.wide) {
    ring16_plane_bytes(j.plane, j.src, y0 * w, y1 * w, j.c);
    return;
  }
#endif
  plane_rows_of(j.plane, j.src, y0 * w, y1 * w, j.c);
}
// Band rows are counted from the first inner row.
void ring_blur_rows(void* job, int32_t b0, int32_t b1) {
  const ring_blur_job& j = *static_cast<const ring_blur_job*>(job);
  const int32_t w = screen_width;
  for (int32_t y = b0 + 1; y < b1 + 1; ++y) {
    const int64_t i = static_cast<int64_t>(y) * w;
    int32_t x = 1;
#if defined(__x86_64__)
    if (j.wide) x = blur_plane_row_wide(j.dst + i, j.src + i, j.plane, y, j.s, j.c);
    if (j.lanes) x = blur_plane_row_avx2(j.dst + i, j.src + i, j.plane, y, j.s, j.c, x);
#endif
    blur_plane_row(j.dst + i, j.src + i, j.plane, j.half, y, x, j.c);
  }
}
}  // namespace

void pe_emboss_blur_pass(uint32_t* dst, const uint32_t* src, int32_t s) {
  const int32_t h = screen_height;
  if (!frame_fits() || s < 1) return;
  s = s > 255 ? 255 : s;
  uint8_t half_tab[511];
  blur_radius_half(s, half_tab);
  const uint8_t* half = half_tab + 255;
  blur_frame_edges(dst, src);
#if defined(__x86_64__)
  const bool lanes = pe_relief_lanes_allowed && has_avx2();
#endif
#if defined(__x86_64__)
  // Up to size 8 the radii stay small and gathers near the pixel cost less than the turns.
  if (lanes && pe_relief_wide_allowed && pe_relief_lines_allowed && ring_lines_cpu() && s > 8) {
    blur_pass_lines(dst, src, s, half);
    return;
  }
#endif
  const int64_t n = frame_pixels();
  thread_local std::vector<uint8_t> plane_buf;
  if (plane_buf.size() < static_cast<size_t>(n) + 4) plane_buf.resize(static_cast<size_t>(n) + 4);
  std::memset(plane_buf.data() + n, 0, 4);
  for (int c = 0; c < 3; ++c) {
    ring_blur_job job{dst, src, plane_buf.data(), half, s, c};
#if defined(__x86_64__)
    job.lanes = lanes;
    job.wide = lanes && pe_relief_wide_allowed && ring16_cpu();
#endif
    row_bands_run(h, ring_blur_plane_rows, &job);
    // Inner rows 1 .. h - 2 in bands.
    row_bands_run(h - 2, ring_blur_rows, &job);
  }
}

void pe_emboss_blur_kernel(uint32_t** frame, int32_t stage, int32_t s) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || work == *frame || s < 1 || !frame_fits()) return;
  pe_emboss_blur_pass(work, *frame, s);
  mem_swap_ptr(*frame, work);
}

namespace {
inline int32_t sum3(const uint32_t* f, int64_t i) {
  const uint32_t p = f[i];
  return static_cast<int32_t>((p & 255) + (p >> 8 & 255) + (p >> 16 & 255));
}
inline int64_t sweep_first() { return static_cast<int64_t>(screen_width) + 1; }
inline int64_t sweep_end() { return static_cast<int64_t>(screen_width) * (screen_height - 1) - 1; }
// cls[v] = number of levels below v, for levels step, 2 step, .. below `limit` (scaled by
// `mul`): a pixel is crossed exactly when its neighbours' classes differ.
void level_classes(uint8_t* cls, int32_t n, int32_t step, int32_t mul, int32_t limit) {
  for (int32_t v = 0; v < n; ++v) {
    int32_t k = 0;
    for (int32_t e = mul * step; e < limit && e < v; e += mul * step) ++k;
    cls[v] = static_cast<uint8_t>(k);
  }
}
}  // namespace

void pe_countour_luma_lines_ref(uint32_t* dst, const uint32_t* src, int32_t step) {
  if (!frame_fits()) return;
  step = step < 1 ? 1 : step;
  const int32_t w = screen_width;
  std::memset(dst, 0, static_cast<size_t>(frame_pixels()) * 4);
  for (int32_t e = 3 * step; e < 768; e += 3 * step)
    for (int64_t i = sweep_first(); i < sweep_end(); ++i) {
      const int32_t a = sum3(src, i + 1), b = sum3(src, i - w), c = sum3(src, i + w);
      const bool all_low = a <= e && b <= e && c <= e, all_high = a > e && b > e && c > e;
      if (!all_low && !all_high) dst[i] = src[i];
    }
}

// The lines without a branch a pixel: a pixel is crossed when its neighbours' classes differ,
// and the classes are monotone, so comparing the classes of the smallest and largest neighbour
// is enough. Class of v for levels D, 2D, .. = (v - 1) / D for v >= 1 (0 for v = 0), the
// division a multiply: (n ceil(2^k / D)) >> k is exact while n (D - 1) < 2^k.
namespace {
// Writes every pixel of the sweep it reaches (src's pixel or 0); the rest of dst is cleared.
void countour_clear_outside(uint32_t* dst) {
  std::memset(dst, 0, static_cast<size_t>(sweep_first()) * 4);
  std::memset(dst + sweep_end(), 0, static_cast<size_t>(frame_pixels() - sweep_end()) * 4);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i ld(const uint8_t* q) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}
__attribute__((target("avx2"))) inline __m256i sum3_8(const uint32_t* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_madd_epi16(_mm256_maddubs_epi16(v, _mm256_set1_epi32(0x00010101)), _mm256_set1_epi16(1));
}
// Sweep positions i .. end - 1, eight a step; returns the first position not done.
__attribute__((target("avx2"))) int64_t countour_luma_avx2(uint32_t* dst, const uint32_t* src, int64_t i,
                                                           int64_t end, int32_t w, int32_t level_step) {
  const __m256i m = _mm256_set1_epi32(((1 << 21) + level_step - 1) / level_step), one = _mm256_set1_epi32(1);
  const __m256i zero = _mm256_setzero_si256();
  for (; i + 8 <= end; i += 8) {
    const __m256i a = sum3_8(src + i + 1), b = sum3_8(src + i - w), c = sum3_8(src + i + w);
    const __m256i mn = _mm256_max_epi32(_mm256_sub_epi32(_mm256_min_epi32(a, _mm256_min_epi32(b, c)), one), zero);
    const __m256i mx = _mm256_max_epi32(_mm256_sub_epi32(_mm256_max_epi32(a, _mm256_max_epi32(b, c)), one), zero);
    const __m256i same = _mm256_cmpeq_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(mn, m), 21),
                                            _mm256_srli_epi32(_mm256_mullo_epi32(mx, m), 21));
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_andnot_si256(same, p));
  }
  return i;
}
// Byte positions k .. end - 1 (four a pixel), thirty-two a step; returns the first not done.
__attribute__((target("avx2"))) int64_t countour_rgb_avx2(uint8_t* out, const uint8_t* in, int64_t k, int64_t end,
                                                          int64_t stride, int32_t step) {
  const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
  const __m256i m = _mm256_set1_epi16(static_cast<int16_t>(step > 1 ? (65536 + step - 1) / step : 0));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  for (; k + 32 <= end; k += 32) {
    const uint8_t* p = in + k;
    const __m256i l = ld(p - 4), r = ld(p + 4), u = ld(p - stride), d = ld(p + stride);
    __m256i mn = _mm256_subs_epu8(_mm256_min_epu8(_mm256_min_epu8(l, r), _mm256_min_epu8(u, d)), one);
    __m256i mx = _mm256_subs_epu8(_mm256_max_epu8(_mm256_max_epu8(l, r), _mm256_max_epu8(u, d)), one);
    __m256i same;
    if (step == 1) {
      same = _mm256_cmpeq_epi8(mn, mx);
    } else {
      const __m256i lo = _mm256_cmpeq_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(mn, zero), m),
                                            _mm256_mulhi_epu16(_mm256_unpacklo_epi8(mx, zero), m));
      const __m256i hi = _mm256_cmpeq_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(mn, zero), m),
                                            _mm256_mulhi_epu16(_mm256_unpackhi_epi8(mx, zero), m));
      same = _mm256_packs_epi16(lo, hi);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_andnot_si256(same, _mm256_and_si256(ld(p), colour)));
  }
  return k;
}
#endif
}  // namespace

void pe_countour_luma_lines(uint32_t* dst, const uint32_t* src, int32_t step) {
  if (!frame_fits()) return;
  step = step < 1 ? 1 : step;
  const int32_t w = screen_width;
  uint8_t cls[766];
  level_classes(cls, 766, step, 3, 768);
  countour_clear_outside(dst);
  const int64_t end = sweep_end();
  int64_t i = sweep_first();
#if defined(__x86_64__)
  if (pe_relief_lanes_allowed && has_avx2()) i = countour_luma_avx2(dst, src, i, end, w, 3 * step);
#endif
  for (; i < end; ++i) {
    const uint8_t a = cls[sum3(src, i + 1)], b = cls[sum3(src, i - w)], c = cls[sum3(src, i + w)];
    dst[i] = (a != b || a != c) ? src[i] : 0;
  }
}

void pe_countour_rgb_lines_ref(uint32_t* dst, const uint32_t* src, int32_t step) {
  if (!frame_fits()) return;
  step = step < 1 ? 1 : step;
  const int32_t w = screen_width;
  std::memset(dst, 0, static_cast<size_t>(frame_pixels()) * 4);
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  for (int32_t e = step; e < 256; e += step)
    for (int ch = 0; ch < 3; ++ch)
      for (int64_t i = sweep_first(); i < sweep_end(); ++i) {
        const int32_t v[4] = {byte_at(src, i - 1, ch), byte_at(src, i + 1, ch), byte_at(src, i - w, ch),
                              byte_at(src, i + w, ch)};
        bool all_low = true, all_high = true;
        for (int32_t n : v) {
          all_low &= n <= e;
          all_high &= n > e;
        }
        if (!all_low && !all_high) out[4 * i + ch] = byte_at(src, i, ch);
      }
}

void pe_countour_rgb_lines(uint32_t* dst, const uint32_t* src, int32_t step) {
  if (!frame_fits()) return;
  step = step < 1 ? 1 : step;
  const int64_t stride = 4 * static_cast<int64_t>(screen_width);
  uint8_t cls[256];
  level_classes(cls, 256, step, 1, 256);
  countour_clear_outside(dst);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  const int64_t end = 4 * sweep_end();
  int64_t k = 4 * sweep_first();
#if defined(__x86_64__)
  if (pe_relief_lanes_allowed && has_avx2()) k = countour_rgb_avx2(out, in, k, end, stride, step);
#endif
  for (; k < end; k += 4) {
    uint32_t px = 0;
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t* p = in + k + ch;
      const uint8_t l = cls[p[-4]], r = cls[p[4]], u = cls[p[-stride]], d = cls[p[stride]];
      if (l != r || l != u || l != d) px |= static_cast<uint32_t>(*p) << (8 * ch);
    }
    dst[k / 4] = px;
  }
}

namespace {
void countour_finish(uint32_t** frame, uint32_t*& work, int32_t mode) {
  if (mode == 0)
    mem_swap_ptr(*frame, work);
  else if (mode == 1)
    mix_add_sat(*frame, work);
  else
    mix_sub_sat(*frame, work);
}
}  // namespace

void pe_countour_luma_kernel(uint32_t** frame, int32_t stage, int32_t step, int32_t mode) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || work == *frame || !frame_fits()) return;
  pe_countour_luma_lines(work, *frame, step);
  countour_finish(frame, work, mode);
}

void pe_countour_rgb_kernel(uint32_t** frame, int32_t stage, int32_t step, int32_t mode) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || work == *frame || !frame_fits()) return;
  pe_countour_rgb_lines(work, *frame, step);
  countour_finish(frame, work, mode);
}

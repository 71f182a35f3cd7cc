// Pixelation kernels. The fast luma and channel passes replace the two divisions per pixel by a
// reciprocal multiply and per-row corner tables.
#include "posteffects/kernels/pixelate.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <vector>

#include "core/mem.h"
#include "gfx/pe_kernels.h"

namespace {
void luma_sizes(int32_t dark, int32_t a, int32_t* size) {
  for (int32_t s = 0; s < 768; ++s) size[s] = (dark ? a * s / 767 : a * (767 - s) / 767) + 1;
}
void rgb_sizes(int32_t dark, int32_t a, int32_t* size) {
  for (int32_t c = 0; c < 256; ++c) size[c] = (dark ? a * c / 255 : a * (255 - c) / 255) + 1;
}
inline int32_t sum3(uint32_t p) { return static_cast<int32_t>((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)); }
inline int32_t clamp_a(int32_t a) { return a > 255 ? 255 : a; }

// x - x mod f for x below 4096 and f 1..256: with m = ceil(2^20 / f), floor(x m / 2^20) =
// floor(x / f) while x f < 2^20, and x m stays below 2^32.
struct corner_div {
  uint32_t m[257];
  corner_div() {
    for (uint32_t f = 1; f <= 256; ++f) m[f] = ((1u << 20) + f - 1) / f;
  }
  inline int32_t down(int32_t x, int32_t f) const {
    return static_cast<int32_t>((static_cast<uint32_t>(x) * m[f]) >> 20) * f;
  }
};
const corner_div& divs() {
  static const corner_div d;
  return d;
}
// Row offsets of the block corners for every block size on row y.
void corner_rows(int64_t* base, int32_t y, int32_t fmax) {
  for (int32_t f = 1; f <= fmax; ++f) base[f] = static_cast<int64_t>(y - y % f) * screen_width;
}
}  // namespace

void pe_luma_pixel_luma_pass_ref(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a) {
  if (a < 1) return;
  int32_t size[768];
  luma_sizes(dark, clamp_a(a), size);
  const int32_t w = screen_width, h = screen_height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t i = static_cast<int64_t>(y) * w + x;
      const int32_t f = size[sum3(src[i])];
      dst[i] = src[static_cast<int64_t>(y - y % f) * w + (x - x % f)];
    }
}

bool pe_luma_pixel_lanes_allowed = true;

#if defined(__x86_64__)
namespace {
// Eight pixels a step: one gather of the packed entry (the reciprocal m of the block size f in
// the low 21 bits, f above them; m f stays exact as above for x and y below 4096) and one of the
// corner pixel. Returns the first pixel of the row not done.
__attribute__((target("avx2"))) int32_t luma_row_avx2(uint32_t* out, const uint32_t* src, int32_t y,
                                                      const uint32_t* entry) {
  const int32_t w = screen_width;
  const uint32_t* in = src + static_cast<int64_t>(y) * w;
  const __m256i byte = _mm256_set1_epi32(255), low21 = _mm256_set1_epi32((1 << 21) - 1);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), yv = _mm256_set1_epi32(y);
  const __m256i wv = _mm256_set1_epi32(w);
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(p, byte),
                                                          _mm256_and_si256(_mm256_srli_epi32(p, 8), byte)),
                                         _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
    const __m256i e = _mm256_i32gather_epi32(reinterpret_cast<const int*>(entry), sum, 4);
    const __m256i m = _mm256_and_si256(e, low21), f = _mm256_srli_epi32(e, 21);
    const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x), lane);
    const __m256i xc = _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(xs, m), 20), f);
    const __m256i yc = _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(yv, m), 20), f);
    const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(yc, wv), xc);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), idx, 4));
  }
  return x;
}
bool luma_lanes() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return pe_luma_pixel_lanes_allowed && yes && screen_width <= 4096 && screen_height <= 4096;
}
}  // namespace
#endif

void pe_luma_pixel_luma_pass(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a) {
  if (a < 1) return;
  a = clamp_a(a);
  if (screen_width > 4096) return pe_luma_pixel_luma_pass_ref(dst, src, dark, a);
  int32_t size[768];
  luma_sizes(dark, a, size);
  const corner_div& d = divs();
  int64_t base[257];
  const int32_t w = screen_width, h = screen_height;
#if defined(__x86_64__)
  const bool lanes = luma_lanes();
  uint32_t entry[768];
  for (int32_t v = 0; v < 768; ++v) entry[v] = d.m[size[v]] | static_cast<uint32_t>(size[v]) << 21;
#endif
  for (int32_t y = 0; y < h; ++y) {
    corner_rows(base, y, a + 1);
    const uint32_t* in = src + static_cast<int64_t>(y) * w;
    uint32_t* out = dst + static_cast<int64_t>(y) * w;
    int32_t x = 0;
#if defined(__x86_64__)
    if (lanes) x = luma_row_avx2(out, src, y, entry);
#endif
    for (; x < w; ++x) {
      const int32_t f = size[sum3(in[x])];
      out[x] = f == 1 ? in[x] : src[base[f] + d.down(x, f)];
    }
  }
}

void pe_luma_pixel_rgb_pass_ref(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a) {
  if (a < 1) return;
  int32_t size[256];
  rgb_sizes(dark, clamp_a(a), size);
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int64_t i = static_cast<int64_t>(y) * w + x;
        const int32_t f = size[in[4 * i + c]];
        out[4 * i + c] = in[4 * (static_cast<int64_t>(y - y % f) * w + (x - x % f)) + c];
      }
}

#if defined(__x86_64__)
namespace {
// Eight pixels a step, one colour byte after another: the block size f from the byte by
// arithmetic (a t / 255 = (a t 32897) >> 23 for a t up to 65025), the corner's column and row
// as x - x mod f and y - y mod f through r = 1 / f (one division, correctly rounded) and
// floor(v r + 2^-10) with a fused multiply-add: for v below 4096 and f up to 256 the product
// is within 2^-11 of v / f, whose fraction is 0 or at least 1 / 256, so the floor is exact.
// One gather of the corner pixel per byte. The fourth byte of out is kept. Returns the first
// pixel of the row not done.
__attribute__((target("avx2,fma"))) int32_t rgb_row_avx2(uint32_t* out, const uint32_t* src, int32_t y,
                                                         int32_t dark, int32_t a) {
  const int32_t w = screen_width;
  const uint32_t* in = src + static_cast<int64_t>(y) * w;
  const __m256i byte = _mm256_set1_epi32(255), one = _mm256_set1_epi32(1);
  const __m256i av = _mm256_set1_epi32(a), magic = _mm256_set1_epi32(32897), wv = _mm256_set1_epi32(w);
  const __m256i flip = _mm256_set1_epi32(dark ? 0 : 255);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 yf = _mm256_set1_ps(static_cast<float>(y)), bias = _mm256_set1_ps(1.0f / 1024);
  const __m256 unit = _mm256_set1_ps(1.0f);
  const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
    const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), lane));
    __m256i acc = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x)), fourth);
    for (int c = 0; c < 3; ++c) {
      const __m128i sh = _mm_cvtsi32_si128(8 * c);
      const __m256i t = _mm256_abs_epi32(_mm256_sub_epi32(flip, _mm256_and_si256(_mm256_srl_epi32(p, sh), byte)));
      const __m256i f =
          _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(t, av), magic), 23), one);
      const __m256 r = _mm256_div_ps(unit, _mm256_cvtepi32_ps(f));
      const __m256i qx = _mm256_cvttps_epi32(_mm256_fmadd_ps(xf, r, bias));
      const __m256i qy = _mm256_cvttps_epi32(_mm256_fmadd_ps(yf, r, bias));
      const __m256i idx = _mm256_mullo_epi32(f, _mm256_add_epi32(_mm256_mullo_epi32(qy, wv), qx));
      const __m256i px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), idx, 4);
      acc = _mm256_or_si256(acc, _mm256_and_si256(px, _mm256_sll_epi32(byte, sh)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), acc);
  }
  return x;
}
}  // namespace
#endif

void pe_luma_pixel_rgb_pass(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a) {
  if (a < 1) return;
  a = clamp_a(a);
  if (screen_width > 4096) return pe_luma_pixel_rgb_pass_ref(dst, src, dark, a);
  int32_t size[256];
  rgb_sizes(dark, a, size);
  const corner_div& d = divs();
  int64_t base[257];
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
#if defined(__x86_64__)
  const bool lanes = luma_lanes();
#endif
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = in + 4 * static_cast<int64_t>(y) * w;
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * w);
    int32_t x0 = 0;
#if defined(__x86_64__)
    if (lanes) x0 = rgb_row_avx2(dst + static_cast<int64_t>(y) * w, src, y, dark, a);
#endif
    if (x0 < w) corner_rows(base, y, a + 1);  // the plain path's corner rows, when it has pixels left
    for (int32_t x = x0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int32_t f = size[row[4 * x + c]];
        out[4 * x + c] = f == 1 ? row[4 * x + c] : in[4 * (base[f] + d.down(x, f)) + c];
      }
  }
}

void pe_luma_pixel_luma(uint32_t** frame, int32_t stage, int32_t dark, int32_t a) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || work == *frame || a < 1) return;
  pe_luma_pixel_luma_pass(work, *frame, dark, a);
  mem_swap_ptr(*frame, work);
}

void pe_luma_pixel_rgb(uint32_t** frame, int32_t stage, int32_t dark, int32_t a) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || work == *frame || a < 1) return;
  pe_luma_pixel_rgb_pass(work, *frame, dark, a);
  mem_swap_ptr(*frame, work);
}

namespace {
// Lowest, highest and total of one channel byte over a w x h block.
struct channel_figures {
  int32_t lo = 255, hi = 0;
  int64_t sum = 0;
};

void scan_plain(const uint8_t* p, int32_t w, int32_t h, int64_t stride, int32_t x0, channel_figures& f) {
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = p + y * stride;
    for (int32_t x = x0; x < w; ++x) {
      const int32_t v = row[4 * x];
      f.lo = v < f.lo ? v : f.lo;
      f.hi = v > f.hi ? v : f.hi;
      f.sum += v;
    }
  }
}

#if defined(__x86_64__)
// Eight pixels a step: whole pixels are loaded (p points at a byte of a 4-byte aligned pixel)
// and the channel byte shifted down into its 32-bit lane. The columns past the last full step
// (all of a block narrower than eight) go through a masked load, which reads nothing outside
// the block's row; masked lanes count as 0 for the sum and the highest and 255 for the lowest.
__attribute__((target("avx2"))) inline int32_t lanes_min(__m256i v) {
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
__attribute__((target("avx2"))) inline int32_t lanes_max(__m256i v) {
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
__attribute__((target("avx2"))) inline uint32_t lanes_sum(__m256i v) {
  __m128i m = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_add_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(m, _mm_shuffle_epi32(m, 0xB1))));
}

__attribute__((target("avx2"))) int32_t scan_avx2(const uint8_t* p, int32_t w, int32_t h, int64_t stride,
                                                  channel_figures& f) {
  const int32_t w8 = w & ~7, rest = w - w8;
  const int c = static_cast<int>(reinterpret_cast<uintptr_t>(p) & 3);
  const __m128i sh = _mm_cvtsi32_si128(8 * c);
  const uint8_t* px = p - c;
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i pad = _mm256_andnot_si256(keep, byte);  // 255 in the lanes past the block
  __m256i lo = _mm256_set1_epi32(255), hi = _mm256_setzero_si256(), sum = _mm256_setzero_si256();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = px + y * stride;
    for (int32_t x = 0; x < w8; x += 8) {
      const __m256i v =
          _mm256_and_si256(_mm256_srl_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x)), sh), byte);
      lo = _mm256_min_epi32(lo, v);
      hi = _mm256_max_epi32(hi, v);
      sum = _mm256_add_epi32(sum, v);
    }
    if (rest) {
      const __m256i v = _mm256_and_si256(
          _mm256_srl_epi32(_mm256_maskload_epi32(reinterpret_cast<const int*>(row + 4 * w8), keep), sh), byte);
      lo = _mm256_min_epi32(lo, _mm256_or_si256(v, pad));
      hi = _mm256_max_epi32(hi, v);
      sum = _mm256_add_epi32(sum, v);
    }
  }
  const int32_t l = lanes_min(lo), u = lanes_max(hi);
  f.lo = l < f.lo ? l : f.lo;
  f.hi = u > f.hi ? u : f.hi;
  f.sum += lanes_sum(sum);
  return w;
}
bool scan_lanes() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && pe_pixelate_lanes_allowed;
}
#endif

channel_figures scan_block(const uint8_t* p, int32_t w, int32_t h, int64_t stride) {
  channel_figures f;
  int32_t x0 = 0;
#if defined(__x86_64__)
  // The lane sums hold 255 x h x ceil(w / 8) at most: below 2^32 for every block of a frame.
  if (scan_lanes() && static_cast<int64_t>(w) * h < (int64_t{1} << 32) / 255) x0 = scan_avx2(p, w, h, stride, f);
#endif
  scan_plain(p, w, h, stride, x0, f);
  return f;
}
}  // namespace

bool pe_pixelate_lanes_allowed = true;

namespace {
// sum / n for the block sizes at the bottom of the tree, where a division per block shows:
// with m = ceil(2^32 / n), floor(sum m / 2^32) = floor(sum / n) while sum n < 2^32, and a
// sum of n bytes stays below 256 n.
constexpr int32_t small_n = 256;
struct small_div {
  uint64_t m[small_n + 1];
  constexpr small_div() : m{} {
    for (uint64_t n = 1; n <= small_n; ++n) m[n] = ((uint64_t{1} << 32) + n - 1) / n;
  }
};
constexpr small_div small_divs;
inline uint32_t mean_of(uint32_t sum, int64_t n) {
  return n <= small_n ? static_cast<uint32_t>((sum * small_divs.m[n]) >> 32) : sum / static_cast<uint32_t>(n);
}

// A block two pixels wide: flattened when its range is at most 64, else left (no quadrants).
inline void block2(uint8_t* p, int32_t h, int64_t stride) {
  if (h < 1) return;
  int32_t lo = 255, hi = 0, sum = 0;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t u = p[y * stride], v = p[y * stride + 4];
    const int32_t l = u < v ? u : v, g = u < v ? v : u;
    lo = l < lo ? l : lo;
    hi = g > hi ? g : hi;
    sum += u + v;
  }
  if (hi - lo > 64) return;
  const uint8_t mean = static_cast<uint8_t>(mean_of(static_cast<uint32_t>(sum), 2 * int64_t{h}));
  for (int32_t y = 0; y < h; ++y) p[y * stride] = p[y * stride + 4] = mean;
}

// Blocks narrower than a vector step are scanned here (a vector step costs more than the
// few bytes); small blocks divide in 32 bits.
void block(uint8_t* p, int32_t w, int32_t h, int32_t t, int64_t stride) {
  if (w < 1 || h < 1) return;  // a quadrant with no rows or columns has no mean
  if (w == 2) return block2(p, h, stride);
  channel_figures f;
  if (w >= 8) {
    f = scan_block(p, w, h, stride);
  } else {
    int32_t lo = 255, hi = 0, sum = 0;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = p + y * stride;
      for (int32_t x = 0; x < w; ++x) {
        const int32_t v = row[4 * x];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        sum += v;
      }
    }
    f.lo = lo, f.hi = hi, f.sum = sum;
  }
  if (f.hi - f.lo <= t || w < 2) {
    const int64_t n = static_cast<int64_t>(w) * h;
    const uint8_t mean = static_cast<uint8_t>(n <= (int64_t{1} << 23) ? mean_of(static_cast<uint32_t>(f.sum), n) : f.sum / n);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = p + y * stride;
      for (int32_t x = 0; x < w; ++x) row[4 * x] = mean;
    }
    return;
  }
  const int32_t hw = w / 2, hh = h / 2;
  if (hw == 2) {
    if (hh < 1) return;
    block2(p, hh, stride);
    block2(p + 8, hh, stride);
    block2(p + hh * stride, hh, stride);
    block2(p + hh * stride + 8, hh, stride);
    return;
  }
  block(p, hw, hh, t, stride);
  block(p + 4 * hw, hw, hh, t, stride);
  block(p + hh * stride, hw, hh, t, stride);
  block(p + hh * stride + 4 * hw, hw, hh, t, stride);
}
}  // namespace

void pe_pixelate_block(uint8_t* p, int32_t w, int32_t h, int32_t t) {
  block(p, w, h, t, 4 * static_cast<int64_t>(screen_width));
}

#if defined(__x86_64__)
namespace {
// The three colour channels of a block at once: one scan gives every channel's lowest, highest
// (bytes of one word) and total, and channels that flatten at the same block are written in one
// pass. Each channel's own tree of blocks is walked as before: `chans` holds the channels (bit c
// for byte c) whose tree still goes on below this block.
struct rgb_figures {
  uint32_t lo, hi;
  uint32_t sum[3];
};

__attribute__((target("avx2"), always_inline)) inline void fold_sums(__m256i& s16, __m256i& s32, int32_t& steps) {
  const __m256i zero = _mm256_setzero_si256();
  s32 = _mm256_add_epi32(s32, _mm256_add_epi32(_mm256_unpacklo_epi16(s16, zero), _mm256_unpackhi_epi16(s16, zero)));
  s16 = zero;
  steps = 0;
}
__attribute__((target("avx2"), always_inline)) inline void add_bytes(__m256i& s16, __m256i& s32, int32_t& steps,
                                                                     __m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  s16 = _mm256_add_epi16(s16, _mm256_add_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero)));
  if (++steps == 128) fold_sums(s16, s32, steps);
}

// Eight pixels a step; the bytes' totals widen to 16 bits (two pixels a lane, folded into 32
// bits every 128 steps, before 2 x 255 x 128 could pass 65535).
__attribute__((target("avx2"))) rgb_figures scan_rgb(const uint32_t* p, int32_t w, int32_t h, int64_t stride) {
  const int32_t w8 = w & ~7, rest = w - w8;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i pad = _mm256_andnot_si256(keep, _mm256_set1_epi32(-1));  // all ones past the block
  __m256i lo = _mm256_set1_epi32(-1), hi = zero, s16 = zero, s32 = zero;
  int32_t steps = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = p + y * stride;
    for (int32_t x = 0; x < w8; x += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
      lo = _mm256_min_epu8(lo, v);
      hi = _mm256_max_epu8(hi, v);
      add_bytes(s16, s32, steps, v);
    }
    if (rest) {
      const __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + w8), keep);
      lo = _mm256_min_epu8(lo, _mm256_or_si256(v, pad));
      hi = _mm256_max_epu8(hi, v);
      add_bytes(s16, s32, steps, v);
    }
  }
  fold_sums(s16, s32, steps);
  __m128i l = _mm_min_epu8(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
  l = _mm_min_epu8(l, _mm_shuffle_epi32(l, 0x4E));
  l = _mm_min_epu8(l, _mm_shuffle_epi32(l, 0xB1));
  __m128i u = _mm_max_epu8(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
  u = _mm_max_epu8(u, _mm_shuffle_epi32(u, 0x4E));
  u = _mm_max_epu8(u, _mm_shuffle_epi32(u, 0xB1));
  const __m128i s = _mm_add_epi32(_mm256_castsi256_si128(s32), _mm256_extracti128_si256(s32, 1));
  alignas(16) uint32_t sums[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(sums), s);
  return {static_cast<uint32_t>(_mm_cvtsi128_si32(l)), static_cast<uint32_t>(_mm_cvtsi128_si32(u)),
          {sums[0], sums[1], sums[2]}};
}

// The bytes under `mask` of every pixel of the block take those of `value`.
__attribute__((target("avx2"))) void fill_rgb(uint32_t* p, int32_t w, int32_t h, int64_t stride, uint32_t value,
                                              uint32_t mask) {
  const int32_t w8 = w & ~7, rest = w - w8;
  const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i m = _mm256_set1_epi32(static_cast<int32_t>(mask));
  const __m256i v = _mm256_and_si256(_mm256_set1_epi32(static_cast<int32_t>(value)), m);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = p + y * stride;
    for (int32_t x = 0; x < w8; x += 8) {
      __m256i* q = reinterpret_cast<__m256i*>(row + x);
      _mm256_storeu_si256(q, _mm256_or_si256(_mm256_andnot_si256(m, _mm256_loadu_si256(q)), v));
    }
    if (rest) {
      int* q = reinterpret_cast<int*>(row + w8);
      _mm256_maskstore_epi32(q, keep, _mm256_or_si256(_mm256_andnot_si256(m, _mm256_maskload_epi32(q, keep)), v));
    }
  }
}

// The four two-pixel blocks of one row each (a block w 4 or 5 whose quadrants are 2 x 1): per
// pair and channel under `mask`, both bytes take their mean when they differ by 64 or less.
inline void pairs_rgb(uint32_t* row, uint32_t mask) {
  __m128i* q = reinterpret_cast<__m128i*>(row);
  const __m128i a = _mm_loadu_si128(q);
  const __m128i b = _mm_shuffle_epi32(a, 0xB1);
  const __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
  const __m128i near = _mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(64)), _mm_setzero_si128());
  const __m128i sel = _mm_and_si128(near, _mm_set1_epi32(static_cast<int32_t>(mask)));
  const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(sel, a), _mm_and_si128(sel, mean)));
}

inline uint32_t byte_mask(uint32_t chans) {
  return (chans & 1 ? 0xFFu : 0u) | (chans & 2 ? 0xFF00u : 0u) | (chans & 4 ? 0xFF0000u : 0u);
}

__attribute__((target("avx2"))) void block_rgb(uint32_t* p, int32_t w, int32_t h, int32_t t, int64_t stride,
                                               uint32_t chans) {
  if (w < 1 || h < 1) return;
  const rgb_figures f = scan_rgb(p, w, h, stride);
  const int32_t limit = w == 2 ? 64 : t;
  const int64_t n = static_cast<int64_t>(w) * h;
  uint32_t flat = 0, mean = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    if (!(chans >> c & 1)) continue;
    const int32_t range = static_cast<int32_t>((f.hi >> (8 * c) & 255) - (f.lo >> (8 * c) & 255));
    if (range <= limit || w < 2) {
      flat |= 1u << c;
      mean |= mean_of(f.sum[c], n) << (8 * c);
    }
  }
  if (flat) fill_rgb(p, w, h, stride, mean, byte_mask(flat));
  chans &= ~flat;
  if (!chans || w == 2) return;  // two-pixel-wide blocks have no quadrants
  const int32_t hw = w / 2, hh = h / 2;
  if (hh < 1) return;
  if (hw == 2 && hh == 1) {
    const uint32_t m = byte_mask(chans);
    pairs_rgb(p, m);
    pairs_rgb(p + stride, m);
    return;
  }
  block_rgb(p, hw, hh, t, stride, chans);
  block_rgb(p + hw, hw, hh, t, stride, chans);
  block_rgb(p + hh * stride, hw, hh, t, stride, chans);
  block_rgb(p + hh * stride + hw, hw, hh, t, stride, chans);
}
}  // namespace
#endif

void pe_pixelate_interpol(uint32_t* frame, int32_t t) {
  if (!frame || t < 1) return;
  const int32_t bw = screen_width / 4, bh = screen_height / 4;
  if (bw < 1 || bh < 1) return;
#if defined(__x86_64__)
  // A block's totals stay below 2^32 while it holds fewer than 2^24 pixels.
  if (scan_lanes() && static_cast<int64_t>(bw) * bh < (int64_t{1} << 24)) {
    for (int32_t by = 0; by < 4; ++by)
      for (int32_t bx = 0; bx < 4; ++bx)
        block_rgb(frame + static_cast<int64_t>(by) * bh * screen_width + bx * bw, bw, bh, t, screen_width, 7);
    return;
  }
#endif
  uint8_t* base = reinterpret_cast<uint8_t*>(frame);
  const int64_t stride = 4 * static_cast<int64_t>(screen_width);
  for (int32_t by = 0; by < 4; ++by)
    for (int32_t bx = 0; bx < 4; ++bx)
      for (int c = 0; c < 3; ++c) pe_pixelate_block(base + by * bh * stride + 4 * bx * bw + c, bw, bh, t);
}

void pe_pixelate_block_ref(uint8_t* p, int32_t w, int32_t h, int32_t t) {
  if (w < 1 || h < 1) return;  // a quadrant with no rows or columns has no mean
  const int64_t stride = 4 * static_cast<int64_t>(screen_width);
  int32_t lo = 255, hi = 0;
  int64_t sum = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = p + y * stride;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t v = row[4 * x];
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      sum += v;
    }
  }
  const int32_t range = hi - lo;
  const bool flatten = w == 2 ? range <= 64 : (range <= t || w < 2);
  if (flatten) {
    const uint8_t mean = static_cast<uint8_t>(sum / (static_cast<int64_t>(w) * h));
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = p + y * stride;
      for (int32_t x = 0; x < w; ++x) row[4 * x] = mean;
    }
    return;
  }
  if (w == 2) return;
  const int32_t hw = w / 2, hh = h / 2;
  pe_pixelate_block_ref(p, hw, hh, t);
  pe_pixelate_block_ref(p + 4 * hw, hw, hh, t);
  pe_pixelate_block_ref(p + hh * stride, hw, hh, t);
  pe_pixelate_block_ref(p + hh * stride + 4 * hw, hw, hh, t);
}

void pe_pixelate_interpol_ref(uint32_t* frame, int32_t t) {
  if (!frame || t < 1) return;
  const int32_t bw = screen_width / 4, bh = screen_height / 4;
  if (bw < 1 || bh < 1) return;
  uint8_t* base = reinterpret_cast<uint8_t*>(frame);
  const int64_t stride = 4 * static_cast<int64_t>(screen_width);
  for (int32_t by = 0; by < 4; ++by)
    for (int32_t bx = 0; bx < 4; ++bx)
      for (int c = 0; c < 3; ++c) pe_pixelate_block_ref(base + by * bh * stride + 4 * bx * bw + c, bw, bh, t);
}

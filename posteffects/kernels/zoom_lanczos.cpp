#include "posteffects/kernels/zoom_lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/mem.h"
#include "gfx/kernel_clones.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
constexpr int32_t wbits = 14;
constexpr double lobes = 3.0;

double lanczos(double t) {
  t = std::fabs(t);
  if (t < 1e-9) return 1.0;
  if (t >= lobes) return 0.0;
  const double pt = M_PI * t;
  return lobes * std::sin(pt) * std::sin(pt / lobes) / (pt * pt);
}

// Per destination position: `taps` source indices (clamped into the rectangle) and weights.
struct axis_weights {
  int32_t src = -1, dst = -1, taps = 0;
  std::vector<int32_t> index;
  std::vector<int16_t> weight;
};

void build_axis(axis_weights& a, int32_t src, int32_t dst) {
  if (a.src == src && a.dst == dst) return;
  const double scale = static_cast<double>(src) / dst;
  const double widen = std::max(1.0, scale);  // shrinking widens the kernel
  const double support = lobes * widen;
  a.taps = static_cast<int32_t>(std::ceil(support)) * 2;  // taps in (centre - support, centre + support]
  a.index.assign(static_cast<size_t>(dst) * a.taps, 0);
  a.weight.assign(static_cast<size_t>(dst) * a.taps, 0);
  std::vector<double> w(static_cast<size_t>(a.taps));
  for (int32_t x = 0; x < dst; ++x) {
    const double centre = (x + 0.5) * scale - 0.5;
    const int32_t first = static_cast<int32_t>(std::floor(centre - support)) + 1;
    double sum = 0;
    for (int32_t t = 0; t < a.taps; ++t) {
      w[static_cast<size_t>(t)] = lanczos((first + t - centre) / widen);
      sum += w[static_cast<size_t>(t)];
    }
    int32_t isum = 0, biggest = 0;
    for (int32_t t = 0; t < a.taps; ++t) {
      const size_t k = static_cast<size_t>(x) * a.taps + t;
      a.index[k] = std::clamp(first + t, 0, src - 1);
      const int32_t q = static_cast<int32_t>(std::lround(w[static_cast<size_t>(t)] / sum * (1 << wbits)));
      a.weight[k] = static_cast<int16_t>(q);
      isum += q;
      if (q > a.weight[static_cast<size_t>(x) * a.taps + biggest]) biggest = t;
    }
    // The rounding rest goes to the largest tap, so flat areas stay exactly flat.
    a.weight[static_cast<size_t>(x) * a.taps + biggest] =
        static_cast<int16_t>(a.weight[static_cast<size_t>(x) * a.taps + biggest] + ((1 << wbits) - isum));
  }
  a.src = src;
  a.dst = dst;
}

struct lanczos_cache {
  axis_weights hor, ver;
  std::vector<int16_t> rows;  // sh rows of dw pixels x 4 channels, value x 64
  std::vector<int32_t> acc;   // one output row's sums
};

using v4i = int32_t __attribute__((vector_size(16)));
using v4b = uint8_t __attribute__((vector_size(4)));

// One intermediate row: per output pixel, `pixel` weighs its taps (source indices and weights)
// into the four values at out.
template <class Pixel>
[[gnu::always_inline]] inline void hor_row(int16_t* out, const axis_weights& a, int32_t dw, Pixel pixel) {
  const int32_t taps = a.taps;
  for (int32_t x = 0; x < dw; ++x)
    pixel(out + 4 * x, &a.index[static_cast<size_t>(x) * taps], &a.weight[static_cast<size_t>(x) * taps], taps);
}

// Four channels of a pixel accumulated together per tap.
[[maybe_unused]] SORM_CLONES void pass_hor_plain(int16_t* out, const uint8_t* in, const axis_weights& a, int32_t dw) {
  constexpr int32_t sh = wbits - 6;
  const v4i rnd = {1 << (sh - 1), 1 << (sh - 1), 1 << (sh - 1), 1 << (sh - 1)};
  hor_row(out, a, dw, [&](int16_t* o, const int32_t* idx, const int16_t* wt, int32_t taps) {
    v4i s = rnd;
    for (int32_t t = 0; t < taps; ++t) {
      v4b p;
      std::memcpy(&p, in + idx[t] * 4, 4);
      s += __builtin_convertvector(p, v4i) * static_cast<int32_t>(wt[t]);
    }
    s >>= sh;
    for (int c = 0; c < 4; ++c) o[c] = static_cast<int16_t>(s[c]);
  });
}

// One output row: the taps' intermediate rows weighed into `acc`, then rounded and clamped.
[[maybe_unused]] SORM_CLONES void pass_ver_plain(uint8_t* __restrict out, const int16_t* rows, const int32_t* idx,
                          const int16_t* wt, int32_t taps, int32_t n, int32_t* __restrict acc) {
  constexpr int32_t sh = wbits + 6, rnd = 1 << (sh - 1);
  for (int32_t i = 0; i < n; ++i) acc[i] = rnd;
  for (int32_t t = 0; t < taps; ++t) {
    const int16_t* __restrict r = rows + static_cast<int64_t>(idx[t]) * n;
    const int32_t w = wt[t];
    for (int32_t i = 0; i < n; ++i) acc[i] += r[i] * w;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = acc[i] >> sh;
    out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

#if defined(__x86_64__)
// Taps come in pairs (their count is even): the two pixels' bytes interleaved as 16-bit lanes
// and one multiply-add per pair gives every channel's two products summed. Integer sums, so
// the order changes nothing. The shifted sums stay inside 16 bits (the weights' absolute sum is
// below 1.5), so the saturating pack keeps them.
void pass_hor(int16_t* out, const uint8_t* in, const axis_weights& a, int32_t dw) {
  constexpr int32_t sh = wbits - 6;
  const __m128i rnd = _mm_set1_epi32(1 << (sh - 1)), zero = _mm_setzero_si128();
  hor_row(out, a, dw, [&](int16_t* o, const int32_t* idx, const int16_t* wt, int32_t taps) {
    __m128i s = rnd;
    for (int32_t t = 0; t < taps; t += 2) {
      int32_t p0, p1;
      std::memcpy(&p0, in + idx[t] * 4, 4);
      std::memcpy(&p1, in + idx[t + 1] * 4, 4);
      const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(p0), _mm_cvtsi32_si128(p1)), zero);
      int32_t pair;  // weights t and t + 1 as the low and high halves
      std::memcpy(&pair, wt + t, 4);
      s = _mm_add_epi32(s, _mm_madd_epi16(ab, _mm_set1_epi32(pair)));
    }
    const __m128i v = _mm_srai_epi32(s, sh);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packs_epi32(v, v));
  });
}

// The vertical pass's sums over the taps for the values from i on, in vectors of either width
// (`mm` the intrinsics' prefix, `bits` the width): two taps' rows a step, their values
// interleaved as 16-bit lanes so one multiply-add per pair weighs both.
#define LANCZOS_VER_TAPS(mm, bits)                                                                           \
  for (int32_t t = 0; t < taps; t += 2) {                                                                    \
    const __m##bits##i r0 =                                                                                  \
        mm##_loadu_si##bits(reinterpret_cast<const __m##bits##i*>(rows + static_cast<int64_t>(idx[t]) * n + i)); \
    const __m##bits##i r1 = mm##_loadu_si##bits(                                                             \
        reinterpret_cast<const __m##bits##i*>(rows + static_cast<int64_t>(idx[t + 1]) * n + i));            \
    int32_t pair; /* weights t and t + 1 as the low and high halves */                                      \
    std::memcpy(&pair, wt + t, 4);                                                                           \
    const __m##bits##i w = mm##_set1_epi32(pair);                                                            \
    lo = mm##_add_epi32(lo, mm##_madd_epi16(mm##_unpacklo_epi16(r0, r1), w));                               \
    hi = mm##_add_epi32(hi, mm##_madd_epi16(mm##_unpackhi_epi16(r0, r1), w));                               \
  }

// Sixteen values a step where the processor has AVX2: the in-lane unpacks leave the sums of
// values 0-3, 8-11 in one register and 4-7, 12-15 in the other, which the in-lane packs put
// back in order. Returns the first value not done.
__attribute__((target("avx2"))) int32_t pass_ver_avx2(uint8_t* __restrict out, const int16_t* rows,
                                                      const int32_t* idx, const int16_t* wt, int32_t taps,
                                                      int32_t n) {
  constexpr int32_t sh = wbits + 6;
  const __m256i rnd = _mm256_set1_epi32(1 << (sh - 1));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i lo = rnd, hi = rnd;
    LANCZOS_VER_TAPS(_mm256, 256)
    const __m256i v = _mm256_packs_epi32(_mm256_srai_epi32(lo, sh), _mm256_srai_epi32(hi, sh));
    const __m256i b = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(b));
  }
  return i;
}

// Two taps' rows a step, eight values at a time kept in registers over all the taps; the
// saturating packs clamp into 0..255 as the plain pass does.
void pass_ver(uint8_t* __restrict out, const int16_t* rows, const int32_t* idx, const int16_t* wt, int32_t taps,
              int32_t n, int32_t* __restrict acc) {
  constexpr int32_t sh = wbits + 6;
  const __m128i rnd = _mm_set1_epi32(1 << (sh - 1));
  static const bool avx2 = __builtin_cpu_supports("avx2");
  int32_t i = avx2 ? pass_ver_avx2(out, rows, idx, wt, taps, n) : 0;
  for (; i + 8 <= n; i += 8) {
    __m128i lo = rnd, hi = rnd;
    LANCZOS_VER_TAPS(_mm, 128)
    const __m128i v = _mm_packs_epi32(_mm_srai_epi32(lo, sh), _mm_srai_epi32(hi, sh));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
  }
  for (; i < n; ++i) {
    acc[0] = 1 << (sh - 1);
    for (int32_t t = 0; t < taps; ++t) acc[0] += rows[static_cast<int64_t>(idx[t]) * n + i] * wt[t];
    const int32_t v = acc[0] >> sh;
    out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}
#undef LANCZOS_VER_TAPS
#else
void pass_hor(int16_t* out, const uint8_t* in, const axis_weights& a, int32_t dw) { pass_hor_plain(out, in, a, dw); }
void pass_ver(uint8_t* __restrict out, const int16_t* rows, const int32_t* idx, const int16_t* wt, int32_t taps,
              int32_t n, int32_t* __restrict acc) {
  pass_ver_plain(out, rows, idx, wt, taps, n, acc);
}
#endif
}  // namespace

namespace {
bool rect_ok(const uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t stride,
             int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return dst && src && dw > 0 && dh > 0 && sw > 0 && sh > 0 && sx >= 0 && sy >= 0 && sx + sw <= stride;
}
}  // namespace

bool pe_lanczos_resize_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                           int32_t stride, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (!rect_ok(dst, dw, dh, src, stride, sx, sy, sw, sh)) return false;
  axis_weights hor, ver;
  build_axis(hor, sw, dw);
  build_axis(ver, sh, dh);
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x) {
      uint8_t* out = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * dw + x);
      for (int c = 0; c < 4; ++c) {
        int32_t acc = 1 << (wbits + 5);
        for (int32_t tv = 0; tv < ver.taps; ++tv) {
          const size_t kv = static_cast<size_t>(y) * ver.taps + tv;
          const uint8_t* in = reinterpret_cast<const uint8_t*>(src + static_cast<int64_t>(sy + ver.index[kv]) * stride + sx);
          int32_t mid = 1 << (wbits - 7);
          for (int32_t th = 0; th < hor.taps; ++th) {
            const size_t kh = static_cast<size_t>(x) * hor.taps + th;
            mid += in[hor.index[kh] * 4 + c] * hor.weight[kh];
          }
          acc += static_cast<int16_t>(mid >> (wbits - 6)) * ver.weight[kv];
        }
        const int32_t v = acc >> (wbits + 6);
        out[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  return true;
}

bool pe_lanczos_resize(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t stride,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (!rect_ok(dst, dw, dh, src, stride, sx, sy, sw, sh)) return false;
  thread_local lanczos_cache cache;
  try {
    build_axis(cache.hor, sw, dw);
    build_axis(cache.ver, sh, dh);
    cache.rows.resize(static_cast<size_t>(sh) * dw * 4);
    cache.acc.resize(static_cast<size_t>(dw) * 4);
  } catch (const std::bad_alloc&) {
    cache = lanczos_cache{};
    return false;
  }
  const int32_t n = dw * 4;
  for (int32_t y = 0; y < sh; ++y) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(src + static_cast<int64_t>(sy + y) * stride + sx);
    pass_hor(cache.rows.data() + static_cast<int64_t>(y) * n, in, cache.hor, dw);
  }
  const int32_t taps = cache.ver.taps;
  for (int32_t y = 0; y < dh; ++y) {
    // Rows relative to the intermediate block: the index table holds rows 0..sh-1.
    pass_ver(reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * dw), cache.rows.data(),
             &cache.ver.index[static_cast<size_t>(y) * taps], &cache.ver.weight[static_cast<size_t>(y) * taps],
             taps, n, cache.acc.data());
  }
  return true;
}

bool pe_zoom_lanczos_rect(int32_t b, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  const int32_t W = screen_width, H = screen_height;
  if (W <= 0 || H <= 0) return false;
  const int32_t bb = b + 5 < W / 2 ? b : W / 2 - 5;
  if (bb < 0) return false;
  *x = bb;
  *y = static_cast<int32_t>(static_cast<int64_t>(H) * bb / W);
  *w = W - 2 * bb;
  *h = static_cast<int32_t>(std::ceil(static_cast<float>(H) * static_cast<float>(W - 2 * bb) / static_cast<float>(W)));
  if (*y + *h > H) *h = H - *y;
  return *w > 0 && *h > 0;
}

bool pe_zoom_lanczos(uint32_t* dst, const uint32_t* src, int32_t b) {
  int32_t x, y, w, h;
  if (!pe_zoom_lanczos_rect(b, &x, &y, &w, &h)) return false;
  return pe_lanczos_resize(dst, screen_width, screen_height, src, screen_width, x, y, w, h);
}

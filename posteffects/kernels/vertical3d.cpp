#include "posteffects/kernels/vertical3d.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/pe_kernels.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

bool pe_v3d_lanes_allowed = true;
bool pe_v3d_wide_allowed = true;

namespace {
// Lift of a pixel by B + G + R (768 entries) and of one channel byte (256 entries).
struct heights {
  int32_t luma[768];
  int32_t chan[256];
  explicit heights(int32_t s) {
    for (int32_t v = 0; v < 768; ++v) luma[v] = v / 3 * s / 255;
    for (int32_t v = 0; v < 256; ++v) chan[v] = v * s / 255;
  }
  int32_t of(uint32_t p) const { return luma[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)]; }
};

inline uint8_t byte_of(uint32_t p, int c) { return static_cast<uint8_t>(p >> (8 * c)); }

// Reference forms: the walks as described, one column at a time.
void line_luma_ref(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  for (int64_t x = 0; x < W; ++x) {
    int64_t fill = H - 1;
    for (int64_t y = H - 1; y >= 0; --y) {
      const uint32_t p = src[y * W + x];
      int64_t t = y - ht.of(p);
      if (t < 0) t = 0;
      if (fill < t) continue;
      for (int64_t r = fill; r >= t; --r) dst[r * W + x] = p;
      fill = t - 1;
    }
  }
}

void line_rgb_ref(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  for (int64_t x = 0; x < W; ++x)
    for (int c = 0; c < 3; ++c) {
      int64_t fill = H - 1;
      for (int64_t y = H - 1; y >= 0; --y) {
        const uint8_t v = byte_of(src[y * W + x], c);
        int64_t t = y - ht.chan[v];
        if (t < 0) t = 0;
        if (fill < t) continue;
        for (int64_t r = fill; r >= t; --r) d[(r * W + x) * 4 + c] = v;
        fill = t - 1;
      }
    }
}

void wire_ref(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht, bool rgb) {
  std::memset(dst, 0, static_cast<size_t>(W * H) * 4);
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  for (int64_t x = 0; x < W; ++x)
    for (int64_t y = 0; y < H; y += 4) {
      const uint32_t p = src[y * W + x];
      if (!rgb) {
        const int64_t t = y - ht.of(p) - 1;
        if (t >= 0) dst[t * W + x] = p;
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const int64_t t = y - ht.chan[byte_of(p, c)] - 1;
        if (t >= 0) d[(t * W + x) * 4 + c] = byte_of(p, c);
      }
    }
}

// Row k of the trail of pixel p, j rows up from its start, over what the work frame holds.
inline uint32_t trail(uint32_t p, uint32_t under, int32_t a) {
  const uint8_t* src_row = coltab + (127 - a) * 256;
  const uint8_t* dst_row = coltab + a * 256;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c)
    out |= static_cast<uint32_t>(static_cast<uint8_t>(src_row[byte_of(p, c)] + dst_row[byte_of(under, c)])) << (8 * c);
  return out;
}

void alfa_ref(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  std::memset(dst, 0, static_cast<size_t>(W * H) * 4);
  for (int64_t x = 0; x < W; ++x)
    for (int64_t k = 0; k < H; ++k) {
      const uint32_t p = src[(H - 1 - k) * W + x];
      const int32_t f = ht.of(p), step = 127 / (f + 1);
      for (int32_t j = 0; j <= f + 1 && k - j >= 0; ++j) {
        uint32_t& q = dst[(k - j) * W + x];
        q = trail(p, q, j * step);
      }
    }
}

// Fast forms: the same walks taken row by row across all columns at once (each column keeps
// its own fill position), so the source is read in memory order. A column sees its rows in
// the same order as in the reference, so the bytes are the same.
std::vector<int32_t>& fill_rows(int64_t n) {
  thread_local std::vector<int32_t> fill;
  if (static_cast<int64_t>(fill.size()) < n) fill.resize(static_cast<size_t>(n));
  return fill;
}

// Row r of a column shows the lowest source row y whose top y - H(y) reaches r: y = r + k for
// the largest k in 0..s with H(r + k) >= k (k = 0 always qualifies). With the lifts as a byte
// plane that is a run of byte compares, 32 columns at a time; every output row is then written
// once, in memory order.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void line_luma_rows_avx2(uint32_t* dst, const uint32_t* src, const uint8_t* lift,
                                                         int64_t W, int64_t H, int32_t s) {
  alignas(32) uint8_t best[32];
  for (int64_t r = 0; r < H; ++r) {
    const int32_t K = static_cast<int32_t>(H - 1 - r < s ? H - 1 - r : s);
    uint32_t* out = dst + r * W;
    int64_t x = 0;
    for (; x + 32 <= W; x += 32) {
      __m256i b = _mm256_setzero_si256();
      const uint8_t* l = lift + r * W + x;
      for (int32_t k = 1; k <= K; ++k) {
        const __m256i kv = _mm256_set1_epi8(static_cast<char>(k));
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + k * W));
        b = _mm256_blendv_epi8(b, kv, _mm256_cmpeq_epi8(_mm256_max_epu8(f, kv), f));
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(best), b);
      for (int j = 0; j < 32; ++j) out[x + j] = src[(r + best[j]) * W + x + j];
    }
    for (; x < W; ++x) {
      int32_t b = 0;
      for (int32_t k = 1; k <= K; ++k)
        if (lift[(r + k) * W + x] >= k) b = k;
      out[x] = src[(r + b) * W + x];
    }
  }
}
#endif

void line_luma_by_tops(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht);

// The row search costs a step per row of lift; from here on the tops are quicker.
constexpr int32_t luma_tops_from = 128;

void line_luma_fast(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht, int32_t s) {
  if (pe_v3d_lanes_allowed && H < 65536 && s >= luma_tops_from) {
    line_luma_by_tops(dst, src, W, H, ht);
    return;
  }
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && pe_v3d_lanes_allowed && s < luma_tops_from) {
    thread_local std::vector<uint8_t> lift;
    if (static_cast<int64_t>(lift.size()) < W * H) lift.resize(static_cast<size_t>(W * H));
    for (int64_t i = 0; i < W * H; ++i) lift[i] = static_cast<uint8_t>(ht.of(src[i]));
    line_luma_rows_avx2(dst, src, lift.data(), W, H, s);
    return;
  }
#endif
  int32_t* cand = fill_rows(W).data();
  for (int64_t x = 0; x < W; ++x) cand[x] = static_cast<int32_t>(H - 1);
  for (int64_t r = H - 1; r >= 0; --r) {
    uint32_t* out = dst + r * W;
    for (int64_t x = 0; x < W; ++x) {
      int64_t c = cand[x];
      uint32_t p = src[c * W + x];
      while (c - ht.of(p) > r) p = src[--c * W + x];
      cand[x] = static_cast<int32_t>(c);
      out[x] = p;
    }
  }
}

#if defined(__x86_64__)
// line_rgb by output row, as line_luma's lanes: byte r of a column shows the source byte
// y = r + k for the largest k with lift(byte) >= k, which is byte >= need[k] (lifts grow with
// the byte). 32 bytes (eight pixels) a step, k taken downwards until every colour byte has
// found its k; bytes that find none show row r itself. The fourth byte keeps what dst held.
__attribute__((target("avx2"))) void line_rgb_rows_avx2(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H,
                                                        const heights& ht, int32_t s) {
  alignas(32) uint8_t need[256];
  for (int32_t k = 0, v = 0; k <= s; ++k) {
    while (ht.chan[v] < k) ++v;
    need[k] = static_cast<uint8_t>(v);
  }
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  uint8_t* d8 = reinterpret_cast<uint8_t*>(dst);
  const uint8_t* s8 = reinterpret_cast<const uint8_t*>(src);
  const int64_t stride = W * 4;
  for (int64_t r = 0; r < H; ++r) {
    const int32_t K = static_cast<int32_t>(H - 1 - r < s ? H - 1 - r : s);
    int64_t i = 0;
    for (; i + 32 <= stride; i += 32) {
      const uint8_t* col = s8 + r * stride + i;
      __m256i v = _mm256_setzero_si256(), found = _mm256_setzero_si256();
      for (int32_t k = K; k >= 1; --k) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + k * stride));
        const __m256i hit = _mm256_andnot_si256(
            found, _mm256_cmpeq_epi8(_mm256_max_epu8(b, _mm256_set1_epi8(static_cast<char>(need[k]))), b));
        v = _mm256_blendv_epi8(v, b, hit);
        found = _mm256_or_si256(found, hit);
        if (_mm256_testc_si256(found, colour)) break;
      }
      v = _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(col)), v, found);
      uint8_t* out = d8 + r * stride + i;
      const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(old, v, colour));
    }
    for (; i < stride; ++i) {
      if ((i & 3) == 3) continue;
      const uint8_t* col = s8 + r * stride + i;
      uint8_t v = *col;
      for (int32_t k = K; k >= 1; --k)
        if (col[k * stride] >= need[k]) {
          v = col[k * stride];
          break;
        }
      d8[r * stride + i] = v;
    }
  }
}
#endif

// line_rgb for tall lifts: byte r of a column shows the source byte of the largest row y whose
// top y - lift reaches r. Each byte's row is put at its top (rows taken downwards, so later
// ones are larger), then a running maximum down the rows gives every output row its source.
// Taken in strips of 64 bytes, so a strip's rows stay in the cache.
void line_rgb_by_tops(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  constexpr int64_t SW = 64;
  const int64_t stride = W * 4;
  thread_local std::vector<uint16_t> from;
  if (static_cast<int64_t>(from.size()) < SW * H) from.resize(static_cast<size_t>(SW * H));
  uint16_t* fr = from.data();
  const uint8_t* s8 = reinterpret_cast<const uint8_t*>(src);
  uint8_t* d8 = reinterpret_cast<uint8_t*>(dst);
  for (int64_t i0 = 0; i0 < stride; i0 += SW) {
    const int64_t n = stride - i0 < SW ? stride - i0 : SW;
    for (int64_t y = 0; y < H; ++y) {
      // No row below y puts its top on row y, so it is cleared just before its own.
      std::fill_n(fr + y * SW, SW, uint16_t{0});
      const uint8_t* row = s8 + y * stride + i0;
      for (int64_t i = 0; i < n; i += 4)
        for (int c = 0; c < 3; ++c) {
          const int64_t t = y - ht.chan[row[i + c]];
          fr[(t < 0 ? 0 : t) * SW + i + c] = static_cast<uint16_t>(y);
        }
    }
    for (int64_t r = 0; r < H; ++r) {
      uint16_t* __restrict cur = fr + r * SW;
      if (r > 0) {
        const uint16_t* __restrict up = cur - SW;
        for (int64_t i = 0; i < SW; ++i) cur[i] = cur[i] < up[i] ? up[i] : cur[i];
      }
      uint8_t* out = d8 + r * stride + i0;
      const uint8_t* col = s8 + i0;
      for (int64_t i = 0; i < n; i += 4)
        for (int c = 0; c < 3; ++c) out[i + c] = col[cur[i + c] * stride + i + c];
    }
  }
}

// line_luma the same way, a pixel a column: row r shows the pixel of the largest row y whose
// top y - lift reaches r. Strips of 16 columns.
void line_luma_by_tops(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  constexpr int64_t SW = 16;
  thread_local std::vector<uint16_t> from;
  if (static_cast<int64_t>(from.size()) < SW * H) from.resize(static_cast<size_t>(SW * H));
  uint16_t* fr = from.data();
  for (int64_t x0 = 0; x0 < W; x0 += SW) {
    const int64_t n = W - x0 < SW ? W - x0 : SW;
    for (int64_t y = 0; y < H; ++y) {
      std::fill_n(fr + y * SW, SW, uint16_t{0});
      const uint32_t* row = src + y * W + x0;
      for (int64_t j = 0; j < n; ++j) {
        const int64_t t = y - ht.of(row[j]);
        fr[(t < 0 ? 0 : t) * SW + j] = static_cast<uint16_t>(y);
      }
    }
    for (int64_t r = 0; r < H; ++r) {
      uint16_t* __restrict cur = fr + r * SW;
      if (r > 0) {
        const uint16_t* __restrict up = cur - SW;
        for (int64_t j = 0; j < SW; ++j) cur[j] = cur[j] < up[j] ? up[j] : cur[j];
      }
      uint32_t* out = dst + r * W + x0;
      const uint32_t* col = src + x0;
      for (int64_t j = 0; j < n; ++j) out[j] = col[cur[j] * W + j];
    }
  }
}

void line_rgb_fast(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  // The row search costs a step per row of lift; past about 48 rows the tops are quicker.
  if (avx2 && pe_v3d_lanes_allowed && ht.chan[255] <= 48) {
    line_rgb_rows_avx2(dst, src, W, H, ht, ht.chan[255]);
    return;
  }
#endif
  if (pe_v3d_lanes_allowed && H < 65536) {
    line_rgb_by_tops(dst, src, W, H, ht);
    return;
  }
  int32_t* fill = fill_rows(W * 3).data();
  for (int64_t i = 0; i < W * 3; ++i) fill[i] = static_cast<int32_t>(H - 1);
  uint8_t* d8 = reinterpret_cast<uint8_t*>(dst);
  const int64_t stride = W * 4;
  for (int64_t y = H - 1; y >= 0; --y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(src + y * W);
    for (int64_t i = 0; i < W * 3; ++i) {
      const int64_t x = i / 3;
      const int c = static_cast<int>(i - x * 3);
      const uint8_t v = row[x * 4 + c];
      int32_t t = static_cast<int32_t>(y) - ht.chan[v];
      if (t < 0) t = 0;
      const int32_t fx = fill[i];
      if (fx < t) continue;
      uint8_t* d = d8 + fx * stride + x * 4 + c;
      for (int32_t r = fx; r >= t; --r, d -= stride) *d = v;
      fill[i] = t - 1;
    }
  }
}

void wire_fast(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht, bool rgb) {
  std::memset(dst, 0, static_cast<size_t>(W * H) * 4);
  uint8_t* d8 = reinterpret_cast<uint8_t*>(dst);
  for (int64_t y = 0; y < H; y += 4) {
    const uint32_t* row = src + y * W;
    if (!rgb) {
      for (int64_t x = 0; x < W; ++x) {
        const uint32_t p = row[x];
        const int64_t t = y - ht.of(p) - 1;
        if (t >= 0) dst[t * W + x] = p;
      }
      continue;
    }
    for (int64_t x = 0; x < W; ++x) {
      const uint32_t p = row[x];
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = byte_of(p, c);
        const int64_t t = y - ht.chan[v] - 1;
        if (t >= 0) d8[(t * W + x) * 4 + c] = v;
      }
    }
  }
}

// Whether coltab's blend rows 0..127 are floor(v k / 127), which the lanes compute instead of
// looking up (the generator and the built-in table both use that rule). Checked once per
// table and thread (render workers run effects side by side).
bool coltab_is_formula() {
  thread_local const uint8_t* checked = nullptr;
  thread_local bool same = false;
  if (checked != coltab) {
    same = coltab != nullptr;
    for (int k = 0; k < 128 && same; ++k)
      for (int v = 0; v < 256; ++v)
        if (coltab[k * 256 + v] != v * k / 127) {
          same = false;
          break;
        }
    checked = coltab;
  }
  return same;
}

// alfa_luma by output row. Row r of a column is blended by the pixels k = r, r + 1, ... whose
// trail reaches it, in that order, with a = (k - r) step. With coltab's rule a blend at a = 0
// gives the pixel itself, so only the last such pixel matters: k = r or, beyond it, the last
// pixel with step 0 (lift 127 up) reaching r. Only pixels with step > 0 after it are blended,
// each at most 127 rows from r. Which pixels reach r is a prefix maximum over rows of where
// each trail starts, kept for both kinds of pixel.
struct alfa_planes {
  std::vector<uint8_t> chan[3], step;
  std::vector<int16_t> top, last_reset, last_blend;
};

void prefix_max_row(int16_t* __restrict cur, const int16_t* __restrict up, int64_t W) {
  for (int64_t x = 0; x < W; ++x) cur[x] = cur[x] < up[x] ? up[x] : cur[x];
}

void alfa_prepare(alfa_planes& pl, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  const size_t n = static_cast<size_t>(W * H);
  for (auto& c : pl.chan) c.resize(n);
  pl.step.resize(n);
  pl.top.resize(n);
  pl.last_reset.resize(n);
  pl.last_blend.resize(n);
  uint8_t step_of[256];
  for (int32_t f = 0; f < 256; ++f) step_of[f] = static_cast<uint8_t>(127 / (f + 1));
  uint8_t *c0 = pl.chan[0].data(), *c1 = pl.chan[1].data(), *c2 = pl.chan[2].data(), *sp = pl.step.data();
  int16_t *tp = pl.top.data(), *lr = pl.last_reset.data(), *lb = pl.last_blend.data();
  for (int64_t k = 0; k < H; ++k) {
    const uint32_t* row = src + (H - 1 - k) * W;
    // Row k takes no start from a pixel above it, so it is cleared just before its own.
    std::fill_n(lr + k * W, W, int16_t{-1});
    std::fill_n(lb + k * W, W, int16_t{-1});
    for (int64_t x = 0; x < W; ++x) {
      const int64_t i = k * W + x;
      const uint32_t p = row[x];
      const int32_t f = ht.of(p), st = step_of[f];
      c0[i] = byte_of(p, 0);
      c1[i] = byte_of(p, 1);
      c2[i] = byte_of(p, 2);
      sp[i] = static_cast<uint8_t>(st);
      const int32_t t = static_cast<int32_t>(k) - f - 1, t0 = t < 0 ? 0 : t;
      // Step-0 pixels never blend: a row past their start sees them only as the reset.
      tp[i] = static_cast<int16_t>(st ? t : INT16_MAX);
      (st ? lb : lr)[t0 * W + x] = static_cast<int16_t>(k);
    }
  }
  for (int64_t r = 1; r < H; ++r) {
    prefix_max_row(lr + r * W, lr + (r - 1) * W, W);
    prefix_max_row(lb + r * W, lb + (r - 1) * W, W);
  }
}

void alfa_rows_plain(uint32_t* dst, const alfa_planes& pl, int64_t W, int64_t r, int64_t x0, int64_t x1) {
  for (int64_t x = x0; x < x1; ++x) {
    const size_t i = static_cast<size_t>(r * W + x);
    const int64_t kr = pl.last_reset[i] > r ? pl.last_reset[i] : r, ke = pl.last_blend[i];
    const size_t ir = static_cast<size_t>(kr * W + x);
    uint32_t q = pl.chan[0][ir] | pl.chan[1][ir] << 8 | static_cast<uint32_t>(pl.chan[2][ir]) << 16;
    for (int64_t k = kr + 1; k <= ke; ++k) {
      const size_t ik = static_cast<size_t>(k * W + x);
      if (pl.top[ik] > r) continue;
      const uint32_t p = pl.chan[0][ik] | pl.chan[1][ik] << 8 | static_cast<uint32_t>(pl.chan[2][ik]) << 16;
      q = trail(p, q, static_cast<int32_t>(k - r) * pl.step[ik]);
    }
    dst[r * W + x] = q;
  }
}

#if defined(__x86_64__)
// alfa_luma's planes by strips of sixteen columns: row k of a strip keeps its pixels in the
// form the blends use, side by side, so a strip is read in memory order. Each channel byte as
// 2p, the step as 258 step, and the first row the trail changes. Resets: per column, the
// lowest pixel lifted 127 rows or more whose trail starts on this row (-1: none).
struct alignas(32) alfa_row16 {
  int16_t p2[3][16];
  int16_t s258[16];
  int16_t top[16];
  int16_t reset[16];
};

// Sixteen 32-bit lanes in two vectors as sixteen 16-bit lanes in order.
__attribute__((target("avx2"))) inline __m256i chan16(__m256i lo, __m256i hi, __m256i mask) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_and_si256(lo, mask), _mm256_and_si256(hi, mask)), 0xD8);
}

__attribute__((target("avx2"))) inline int32_t min_u16(__m256i v) {
  const __m128i m = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_extract_epi16(_mm_minpos_epu16(m), 0);
}

// The same planes with the lifts computed sixteen pixels at a time: (B + G + R) / 3 is
// (v 21846) >> 16, u s / 255 is (x + 1 + (x >> 8)) >> 8 for x = u s, and 127 / (f + 1) in
// single floats truncates to the integer quotient (exact for every byte). far[t]: the highest
// pixel whose trail starts on row t in some column (-1: none); its running maximum down the
// rows bounds each row's last blend. One strip, the sixteen columns from x0, at a time, so its
// planes stay in the cache for the rows that read them.
__attribute__((target("avx2"))) void alfa_prepare16_avx2(alfa_row16* rows, int16_t* far, const uint32_t* src,
                                                         int64_t W, int64_t H, int32_t size, int64_t x0) {
  const __m256i sv = _mm256_set1_epi16(static_cast<short>(size)), third = _mm256_set1_epi16(21846);
  const __m256i one = _mm256_set1_epi16(1), byte = _mm256_set1_epi32(255), c258 = _mm256_set1_epi16(258);
  const __m256i c127w = _mm256_set1_epi16(127);
  const __m256i unset = _mm256_set1_epi16(-1), zero = _mm256_setzero_si256();
  const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256 c127 = _mm256_set1_ps(127.0f);
  const int64_t n = W - x0 < 16 ? W - x0 : 16;
  const __m256i inside = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(n)), lane);
  for (int64_t k = 0; k < H; ++k) {
    const uint32_t* row = src + (H - 1 - k) * W;
    const __m256i kv = _mm256_set1_epi16(static_cast<short>(k));
    {
      alfa_row16& o = rows[k];
      int16_t* fr = far;
      // Row k takes no start from a pixel above it, so it is cleared just before its own.
      _mm256_store_si256(reinterpret_cast<__m256i*>(o.reset), unset);
      fr[k] = -1;
      alignas(32) uint32_t tail[16] = {};
      const uint32_t* px = row + x0;
      if (n < 16) {
        std::memcpy(tail, px, static_cast<size_t>(n) * 4);
        px = tail;
      }
      const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
      const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 8));
      __m256i c16[3];
      for (int c = 0; c < 3; ++c)
        c16[c] = chan16(_mm256_srli_epi32(p0, 8 * c), _mm256_srli_epi32(p1, 8 * c), byte);
      const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(c16[0], c16[1]), c16[2]);
      const __m256i x = _mm256_mullo_epi16(_mm256_mulhi_epu16(sum, third), sv);
      const __m256i f = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
      const __m256i f1 = _mm256_add_epi16(f, one);
      const __m256i q0 = _mm256_cvttps_epi32(_mm256_div_ps(c127, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(f1)))));
      const __m256i q1 = _mm256_cvttps_epi32(_mm256_div_ps(c127, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(f1, 1)))));
      const __m256i st = _mm256_permute4x64_epi64(_mm256_packus_epi32(q0, q1), 0xD8);
      const __m256i t = _mm256_sub_epi16(kv, f1);
      for (int c = 0; c < 3; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(o.p2[c]), _mm256_slli_epi16(c16[c], 1));
      _mm256_store_si256(reinterpret_cast<__m256i*>(o.s258), _mm256_mullo_epi16(st, c258));
      // a = 127 (only at the top of a trail of 1 or 127 rows) leaves the row as it is, so
      // such a trail is taken to start a row lower.
      const __m256i whole = _mm256_or_si256(_mm256_cmpeq_epi16(f1, one), _mm256_cmpeq_epi16(f1, c127w));
      _mm256_store_si256(reinterpret_cast<__m256i*>(o.top), _mm256_sub_epi16(t, whole));
      __m256i t0 = _mm256_max_epi16(t, zero);
      // Pixels come upwards, so the latest is the highest.
      fr[min_u16(_mm256_blendv_epi8(unset, t0, inside))] = static_cast<int16_t>(k);
      uint32_t resets = static_cast<uint32_t>(
          _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(st, zero), inside)));
      if (resets) {
        alignas(32) int16_t at[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), t0);
        for (; resets; resets &= ~(3u << __builtin_ctz(resets))) {
          const int j = __builtin_ctz(resets) / 2;
          rows[at[j]].reset[j] = static_cast<int16_t>(k);
        }
      }
    }
  }
}

// Row r of a column is its last reset kr (the pixel itself at a = 0: the pixel r, or a later
// one lifted 127 rows or more) blended in turn by the pixels k in (kr, ke] whose trail reaches
// r, with a = (k - r) step. So each row is one chain over the pixels from the lowest reset of
// its sixteen columns to the highest pixel reaching it: a column whose reset comes later is
// set to its pixel there whatever it held, and pixels whose trail stops below r are passed
// over. Each channel in 16-bit lanes holding 2v: floor(v a / 127) is (2v Ma) >> 16 with
// Ma = 258 a + 1 + (a > 63), and floor(p (127 - a) / 127) is (2p (32769 - Ma)) >> 16, exact
// for every byte and a in 0..127 (a = 0 gives p; Ma = 32768 leaves v as it is, which is what a
// column passed over is given). N rows side by side keep their chains apart and share the
// loads. lr: each column's latest reset reaching the row above; hi: the highest pixel reaching
// it.
#define SORM_ALFA_STRIP(NAME, TARGET, RN)                                                                              \
  template <int N>                                                                                                   \
  __attribute__((target(TARGET))) inline void NAME##_rows(uint32_t* dst, const alfa_row16* rows, const int16_t* far, \
                                                          int64_t W, int64_t r0, int64_t x, __m256i outside,         \
                                                          __m256i& lr, int32_t& hi) {                                \
    const __m256i c1 = _mm256_set1_epi16(1), c16255 = _mm256_set1_epi16(16255);                                      \
    const __m256i c32768 = _mm256_set1_epi16(static_cast<short>(32768));                                             \
    const __m256i c32769 = _mm256_set1_epi16(static_cast<short>(32769));                                             \
    const __m256i none = _mm256_set1_epi16(INT16_MAX);                                                               \
    __m256i rv[N], q[N][3];                                                                                          \
    int32_t first = 0;                                                                                               \
    for (int n = 0; n < N; ++n) {                                                                                    \
      rv[n] = _mm256_set1_epi16(static_cast<short>(r0 + n));                                                         \
      lr = _mm256_max_epi16(lr, _mm256_load_si256(reinterpret_cast<const __m256i*>(rows[r0 + n].reset)));           \
      hi = far[r0 + n] > hi ? far[r0 + n] : hi;                                                                      \
      /* The first row's columns start lowest. */                                                                    \
      if (n == 0) first = min_u16(_mm256_blendv_epi8(_mm256_max_epi16(rv[0], lr), none, outside));                  \
      for (int c = 0; c < 3; ++c) q[n][c] = _mm256_setzero_si256();                                                  \
    }                                                                                                                \
    const int32_t last = hi > r0 + N - 1 ? hi : static_cast<int32_t>(r0 + N - 1);                                   \
    for (int32_t k = first; k <= last; ++k) {                                                                        \
      const alfa_row16& o = rows[k];                                                                                 \
      const __m256i top = _mm256_load_si256(reinterpret_cast<const __m256i*>(o.top));                                \
      const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(o.s258));                                 \
      /* 258 a + 1 for the first row; each row below has a one step smaller. */                                     \
      __m256i m = _mm256_add_epi16(_mm256_mullo_epi16(s, _mm256_set1_epi16(static_cast<short>(k - r0))), c1);        \
      _Pragma("GCC unroll 4") for (int n = 0; n < N; ++n) {                                                          \
        if (n) m = _mm256_sub_epi16(m, s);                                                                           \
        __m256i ma = _mm256_sub_epi16(m, _mm256_cmpgt_epi16(m, c16255));                                             \
        ma = _mm256_blendv_epi8(ma, c32768, _mm256_cmpgt_epi16(top, rv[n]));                                         \
        const __m256i mb = _mm256_sub_epi16(c32769, ma);                                                             \
        _Pragma("GCC unroll 3") for (int c = 0; c < 3; ++c) {                                                        \
          const __m256i p2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(o.p2[c]));                           \
          q[n][c] = _mm256_slli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(p2, mb), _mm256_mulhi_epu16(q[n][c], ma)), 1); \
        }                                                                                                            \
      }                                                                                                              \
    }                                                                                                                \
    for (int n = 0; n < N; ++n) {                                                                                    \
      /* Bytes B, G, R, 0 per pixel. */                                                                              \
      __m256i b[3];                                                                                                  \
      for (int c = 0; c < 3; ++c) b[c] = _mm256_srli_epi16(q[n][c], 1);                                              \
      const __m256i bg = _mm256_or_si256(b[0], _mm256_slli_epi16(b[1], 8));                                          \
      const __m256i p_lo = _mm256_unpacklo_epi16(bg, b[2]), p_hi = _mm256_unpackhi_epi16(bg, b[2]);                  \
      const __m256i q0 = _mm256_permute2x128_si256(p_lo, p_hi, 0x20), q1 = _mm256_permute2x128_si256(p_lo, p_hi, 0x31); \
      uint32_t* out = dst + (r0 + n) * W + x;                                                                        \
      if (x + 16 <= W) {                                                                                             \
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), q0);                                                    \
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), q1);                                                \
      } else {                                                                                                       \
        alignas(32) uint32_t px[16];                                                                                 \
        _mm256_store_si256(reinterpret_cast<__m256i*>(px), q0);                                                      \
        _mm256_store_si256(reinterpret_cast<__m256i*>(px + 8), q1);                                                  \
        std::memcpy(out, px, static_cast<size_t>(W - x) * 4);                                                        \
      }                                                                                                              \
    }                                                                                                                \
  }                                                                                                                  \
  /* Sixteen columns from x of every row, RN rows at a time. */                                                     \
  __attribute__((target(TARGET))) void NAME(uint32_t* dst, const alfa_row16* rows, const int16_t* far, int64_t W,    \
                                            int64_t H, int64_t x) {                                                  \
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);                    \
    const __m256i outside = _mm256_cmpgt_epi16(lane, _mm256_set1_epi16(static_cast<short>(W - x - 1)));             \
    __m256i lr = _mm256_set1_epi16(-1);                                                                              \
    int32_t hi = -1;                                                                                                 \
    int64_t r = 0;                                                                                                   \
    for (; r + RN <= H; r += RN) NAME##_rows<RN>(dst, rows, far, W, r, x, outside, lr, hi);                          \
    for (; r < H; ++r) NAME##_rows<1>(dst, rows, far, W, r, x, outside, lr, hi);                                     \
  }

SORM_ALFA_STRIP(alfa_strip_avx2, "avx2", 2)
// With AVX-512 two rows share a 512-bit vector (the pixels' data in both halves), and the
// columns a row passes over are left by masked adds instead of an identity blend. That also
// drops the doubled form: each channel held as v, with floor(v a / 127) = (v 2Ma) >> 16 for
// a up to 126 (the planes leave out a = 127), and Ma = m + (m >> 14) for m = 258 a + 1.
// Lanes before their row (k < r, at most three steps at the start) add below 510 a step, and
// a blend keeps v at most 255 + v 65020 / 65536, so v stays below 32768 and the reset
// (2Ma = 2) still gives the pixel alone.
#define SORM_AVX512 "avx2,avx512f,avx512bw,avx512vl"
__attribute__((target(SORM_AVX512))) inline __m512i both_halves(const int16_t* v) {
  return _mm512_maskz_broadcast_i64x4(0xFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(v)));
}

template <int P>
__attribute__((target(SORM_AVX512))) inline void alfa_pairs_avx512(uint32_t* dst, const alfa_row16* rows,
                                                                   const int16_t* far, int64_t W, int64_t r0,
                                                                   int64_t x, __m256i outside, __m256i& lr,
                                                                   int32_t& hi) {
  constexpr int N = 2 * P;
  const __m512i c1 = _mm512_set1_epi16(1);
  const __m512i c32769 = _mm512_set1_epi16(static_cast<short>(32769));
  const __m256i none = _mm256_set1_epi16(INT16_MAX);
  const __mmask32 high = 0xFFFF0000u;  // the second row's half
  __m512i rv[P], q[P][3];
  int32_t first = 0;
  for (int n = 0; n < N; ++n) {
    lr = _mm256_max_epi16(lr, _mm256_load_si256(reinterpret_cast<const __m256i*>(rows[r0 + n].reset)));
    hi = far[r0 + n] > hi ? far[r0 + n] : hi;
    if (n == 0)
      first = min_u16(
          _mm256_blendv_epi8(_mm256_max_epi16(_mm256_set1_epi16(static_cast<short>(r0)), lr), none, outside));
  }
  for (int i = 0; i < P; ++i) {
    rv[i] = _mm512_mask_set1_epi16(_mm512_set1_epi16(static_cast<short>(r0 + 2 * i)), high,
                                   static_cast<short>(r0 + 2 * i + 1));
    for (int c = 0; c < 3; ++c) q[i][c] = _mm512_setzero_si512();
  }
  const int32_t last = hi > r0 + N - 1 ? hi : static_cast<int32_t>(r0 + N - 1);
  // k - r per half of the first pair.
  __m512i kd = _mm512_mask_set1_epi16(_mm512_set1_epi16(static_cast<short>(first - r0)), high,
                                      static_cast<short>(first - r0 - 1));
  for (int32_t k = first; k <= last; ++k, kd = _mm512_add_epi16(kd, c1)) {
    const alfa_row16& o = rows[k];
    const __m512i top = both_halves(o.top), s = both_halves(o.s258);
    __m512i p2[3];
    for (int c = 0; c < 3; ++c) p2[c] = both_halves(o.p2[c]);
    // 258 a + 1 for the first pair; each pair below has a two steps smaller.
    __m512i m = _mm512_add_epi16(_mm512_mullo_epi16(s, kd), c1);
    const __m512i s2 = _mm512_add_epi16(s, s);
    _Pragma("GCC unroll 4") for (int i = 0; i < P; ++i) {
      if (i) m = _mm512_sub_epi16(m, s2);
      const __m512i ma = _mm512_add_epi16(m, _mm512_srli_epi16(m, 14));
      const __m512i ma2 = _mm512_add_epi16(ma, ma), mb = _mm512_sub_epi16(c32769, ma);
      const __mmask32 use = _mm512_cmple_epi16_mask(top, rv[i]);
      _Pragma("GCC unroll 3") for (int c = 0; c < 3; ++c)
        q[i][c] =
            _mm512_mask_add_epi16(q[i][c], use, _mm512_mulhi_epu16(p2[c], mb), _mm512_mulhi_epu16(q[i][c], ma2));
    }
  }
  for (int n = 0; n < N; ++n) {
    // Bytes B, G, R, 0 per pixel.
    __m256i b[3];
    for (int c = 0; c < 3; ++c)
      b[c] = n & 1 ? _mm512_maskz_extracti64x4_epi64(0xF, q[n / 2][c], 1)
                   : _mm512_maskz_extracti64x4_epi64(0xF, q[n / 2][c], 0);
    const __m256i bg = _mm256_or_si256(b[0], _mm256_slli_epi16(b[1], 8));
    const __m256i p_lo = _mm256_unpacklo_epi16(bg, b[2]), p_hi = _mm256_unpackhi_epi16(bg, b[2]);
    const __m256i q0 = _mm256_permute2x128_si256(p_lo, p_hi, 0x20), q1 = _mm256_permute2x128_si256(p_lo, p_hi, 0x31);
    uint32_t* out = dst + (r0 + n) * W + x;
    if (x + 16 <= W) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), q0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), q1);
    } else {
      alignas(32) uint32_t px[16];
      _mm256_store_si256(reinterpret_cast<__m256i*>(px), q0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(px + 8), q1);
      std::memcpy(out, px, static_cast<size_t>(W - x) * 4);
    }
  }
}

// Sixteen columns from x of every row, four rows at a time in two pairs.
__attribute__((target(SORM_AVX512))) void alfa_strip_avx512(uint32_t* dst, const alfa_row16* rows, const int16_t* far,
                                                            int64_t W, int64_t H, int64_t x) {
  const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i outside = _mm256_cmpgt_epi16(lane, _mm256_set1_epi16(static_cast<short>(W - x - 1)));
  __m256i lr = _mm256_set1_epi16(-1);
  int32_t hi = -1;
  int64_t r = 0;
  for (; r + 4 <= H; r += 4) alfa_pairs_avx512<2>(dst, rows, far, W, r, x, outside, lr, hi);
  for (; r < H; ++r) alfa_strip_avx2_rows<1>(dst, rows, far, W, r, x, outside, lr, hi);
}
#undef SORM_AVX512
#endif

#if defined(__x86_64__)
// Eight columns of one row of alfa_luma at a time: each pixel's trail rows j = 0 .. f + 1 go
// up the frame, so for one j the eight targets are side by side in row k - j. A lane whose
// trail is shorter keeps its pixel. The blend per byte in 16-bit lanes: floor(x / 127) for x up
// to 255 x 127 is (x 33027) >> 22 exactly. Columns see their rows in the reference's order.
// Returns the first column not done.
__attribute__((target("avx2"))) int64_t alfa_trails_avx2(uint32_t* dst, const uint32_t* row, int64_t W, int64_t k,
                                                      const int32_t* lift) {
  const __m256i c127 = _mm256_set1_epi16(127), magic = _mm256_set1_epi16(static_cast<short>(33027));
  const __m256i colour = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
  const __m256i pairs_lo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), pairs_hi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i dup = _mm256_set1_epi32(0x00010001);
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int64_t x = 0;
  for (; x + 8 <= W; x += 8) {
    const __m256i p = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), rgb);
    alignas(32) int32_t fl[8], st[8];
    int32_t top = 0;
    for (int i = 0; i < 8; ++i) {
      const int32_t f = lift[x + i];
      fl[i] = f + 1;
      st[i] = 127 / (f + 1);
      top = fl[i] > top ? fl[i] : top;
    }
    if (top > k) top = static_cast<int32_t>(k);
    const __m256i f32 = _mm256_load_si256(reinterpret_cast<const __m256i*>(fl));
    const __m256i s32 = _mm256_load_si256(reinterpret_cast<const __m256i*>(st));
    // Per pixel its four 16-bit lanes: pixels 0..3 in the low vector, 4..7 in the high one.
    const __m256i lim_lo = _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(f32, pairs_lo), dup);
    const __m256i lim_hi = _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(f32, pairs_hi), dup);
    const __m256i step_lo = _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(s32, pairs_lo), dup);
    const __m256i step_hi = _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(s32, pairs_hi), dup);
    const __m256i p_lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(p));
    const __m256i p_hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(p, 1));
    __m256i a_lo = _mm256_setzero_si256(), a_hi = _mm256_setzero_si256();
    uint32_t* q = dst + k * W + x;
    for (int32_t j = 0; j <= top; ++j, q -= W) {
      const __m256i jv = _mm256_set1_epi16(static_cast<short>(j));
      const __m256i qv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i q_lo = _mm256_and_si256(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(qv)), colour);
      const __m256i q_hi = _mm256_and_si256(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(qv, 1)), colour);
      const __m256i r_lo = _mm256_add_epi16(
          _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_sub_epi16(c127, a_lo), p_lo), magic), 6),
          _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(a_lo, q_lo), magic), 6));
      const __m256i r_hi = _mm256_add_epi16(
          _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_sub_epi16(c127, a_hi), p_hi), magic), 6),
          _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(a_hi, q_hi), magic), 6));
      const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(r_lo, r_hi), 0xD8);
      // Lanes whose trail reaches row k - j: j <= f + 1.
      const __m256i m_lo = _mm256_cmpgt_epi16(jv, lim_lo), m_hi = _mm256_cmpgt_epi16(jv, lim_hi);
      const __m256i keep = _mm256_permute4x64_epi64(_mm256_packs_epi16(m_lo, m_hi), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_blendv_epi8(out, qv, keep));
      a_lo = _mm256_add_epi16(a_lo, step_lo);
      a_hi = _mm256_add_epi16(a_hi, step_hi);
    }
  }
  return x;
}
#endif

void alfa_by_trails(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  std::memset(dst, 0, static_cast<size_t>(W * H) * 4);
  int64_t x0 = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const bool lanes = avx2 && pe_v3d_lanes_allowed && coltab_is_formula();
  int32_t* lift = lanes ? fill_rows(W).data() : nullptr;
#endif
  for (int64_t k = 0; k < H; ++k) {
    const uint32_t* row = src + (H - 1 - k) * W;
#if defined(__x86_64__)
    if (lanes) {
      for (int64_t x = 0; x < W; ++x) lift[x] = ht.of(row[x]);
      x0 = alfa_trails_avx2(dst, row, W, k, lift);
    }
#endif
    for (int64_t x = x0; x < W; ++x) {
      const uint32_t p = row[x];
      const int32_t f = ht.of(p), step = 127 / (f + 1);
      uint32_t* q = dst + k * W + x;
      for (int32_t j = 0; j <= f + 1 && k - j >= 0; ++j, q -= W) *q = trail(p, *q, j * step);
    }
  }
}

void alfa_fast(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, const heights& ht) {
  if (!coltab_is_formula() || H >= INT16_MAX) {
    alfa_by_trails(dst, src, W, H, ht);
    return;
  }
  thread_local alfa_planes pl;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  // Short trails (lifts below 16 rows) are quicker walked one by one.
  if (avx2 && pe_v3d_lanes_allowed && ht.chan[255] >= 16) {
    thread_local std::vector<alfa_row16> rows;
    thread_local std::vector<int16_t> reach;
    rows.resize(static_cast<size_t>(H));
    reach.resize(static_cast<size_t>(H));
    static const bool has512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    const bool avx512 = has512 && pe_v3d_wide_allowed;
    for (int64_t x = 0; x < W; x += 16) {
      alfa_prepare16_avx2(rows.data(), reach.data(), src, W, H, ht.chan[255], x);
      (avx512 ? alfa_strip_avx512 : alfa_strip_avx2)(dst, rows.data(), reach.data(), W, H, x);
    }
    return;
  }
#endif
  // Below a lift of 127 no pixel resets; up to about 192 few do, and the trails walk is the
  // quicker one.
  if (ht.chan[255] < 192) {
    alfa_by_trails(dst, src, W, H, ht);
    return;
  }
  alfa_prepare(pl, src, W, H, ht);
  for (int64_t r = 0; r < H; ++r) alfa_rows_plain(dst, pl, W, r, 0, W);
}

bool draw(uint32_t* dst, const uint32_t* src, int32_t type, int32_t size, bool ref) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || dst == src || size < 1 || size > 255 || type < 0 || type > 4 || W <= 0 || H <= 0) return false;
  if (type == 4 && !coltab) return false;
  const heights ht(size);
  switch (type) {
    case 0:
      if (ref) line_luma_ref(dst, src, W, H, ht);
      else line_luma_fast(dst, src, W, H, ht, size);
      break;
    case 1: (ref ? line_rgb_ref : line_rgb_fast)(dst, src, W, H, ht); break;
    case 2: (ref ? wire_ref : wire_fast)(dst, src, W, H, ht, false); break;
    case 3: (ref ? wire_ref : wire_fast)(dst, src, W, H, ht, true); break;
    default: (ref ? alfa_ref : alfa_fast)(dst, src, W, H, ht); break;
  }
  return true;
}

void run(uint32_t** frame, int32_t stage, int32_t type, int32_t size) {
  if (!frame) return;
  uint32_t*& work = pe_work_frame(stage);
  if (draw(work, *frame, type, size, false)) mem_swap_ptr(*frame, work);
}
}  // namespace

bool pe_v3d_draw(uint32_t* dst, const uint32_t* src, int32_t type, int32_t size) { return draw(dst, src, type, size, false); }
bool pe_v3d_draw_ref(uint32_t* dst, const uint32_t* src, int32_t type, int32_t size) { return draw(dst, src, type, size, true); }

void pe_v3d_line_luma(uint32_t** frame, int32_t stage, int32_t size) { run(frame, stage, 0, size); }
void pe_v3d_line_rgb(uint32_t** frame, int32_t stage, int32_t size) { run(frame, stage, 1, size); }
void pe_v3d_wire_luma(uint32_t** frame, int32_t stage, int32_t size) { run(frame, stage, 2, size); }
void pe_v3d_wire_rgb(uint32_t** frame, int32_t stage, int32_t size) { run(frame, stage, 3, size); }
void pe_v3d_alfa_luma(uint32_t** frame, int32_t stage, int32_t size) { run(frame, stage, 4, size); }

#include "sources/pictures/picslicer_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/avx512_quiet.h"
#include "gfx/blit_kernels.h"
#include "gfx/kernel_clones.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
constexpr int32_t kBlock = 1024;  // pixels (4 KB) that go through all the steps while in cache
constexpr int32_t kFoldSteps = 8;  // shorter lists blend about as fast as their maps look up

// n / 127 rounded down for n <= 255 x 127: a high multiply and a shift.
inline uint16_t div127(uint16_t n) {
  return static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(n) * 33027u) >> 16) >> 6);
}

// The level of each pixel in its three colour bytes, 0 in the fourth (which keeps it).
SORM_CLONES void step_levels(uint32_t* lw, const uint32_t* s, int32_t n, uint32_t mul) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t L = ((s[i] >> 24) * mul) >> 9;
    lw[i] = L | L << 8 | L << 16;
  }
}

// Per byte: (s x L) / 127 + (d x (127 - L)) / 127, each rounded down: the table's formula.
SORM_CLONES void step_bytes(uint8_t* d, const uint8_t* sv, const uint8_t* lv, int32_t nb) {
  for (int32_t j = 0; j < nb; ++j) {
    const uint16_t L = lv[j];
    const uint16_t a = div127(static_cast<uint16_t>(sv[j] * L));
    d[j] = static_cast<uint8_t>(a + div127(static_cast<uint16_t>(d[j] * (127 - L))));
  }
}

// Each s 0..255 run through the levels from a row byte of 0 (lo) and of 255 (hi): the map is
// monotone in the row byte, so lo == hi means every row byte ends the same.
SORM_CLONES void fold_ends(uint16_t* lo, uint16_t* hi, const uint8_t* lv, int32_t m) {
  for (int32_t s = 0; s < 256; ++s) {
    lo[s] = 0;
    hi[s] = 255;
  }
  for (int32_t k = 0; k < m; ++k) {
    const uint16_t L = lv[k], R = static_cast<uint16_t>(127 - L);
    for (int32_t s = 0; s < 256; ++s) {
      const uint16_t a = div127(static_cast<uint16_t>(s * L));
      lo[s] = static_cast<uint16_t>(a + div127(static_cast<uint16_t>(lo[s] * R)));
      hi[s] = static_cast<uint16_t>(a + div127(static_cast<uint16_t>(hi[s] * R)));
    }
  }
}

// Whether any of n pixels has another fourth byte than `alpha`.
SORM_CLONES bool alphas_differ(const uint32_t* s, int32_t n, uint32_t alpha) {
  uint32_t differ = 0;
  for (int32_t i = 0; i < n; ++i) differ |= (s[i] >> 24) ^ alpha;
  return differ != 0;
}

// Every row byte 0..255 run through the levels for one source byte s.
SORM_CLONES void fold_all(uint8_t* out, uint16_t s, const uint8_t* lv, int32_t m) {
  uint16_t d[256];
  for (int32_t j = 0; j < 256; ++j) d[j] = static_cast<uint16_t>(j);
  for (int32_t k = 0; k < m; ++k) {
    const uint16_t L = lv[k], R = static_cast<uint16_t>(127 - L);
    const uint16_t a = div127(static_cast<uint16_t>(s * L));
    for (int32_t j = 0; j < 256; ++j) d[j] = static_cast<uint16_t>(a + div127(static_cast<uint16_t>(d[j] * R)));
  }
  for (int32_t j = 0; j < 256; ++j) out[j] = static_cast<uint8_t>(d[j]);
}

#if defined(__x86_64__)
SORM_AVX512_QUIET_BEGIN
// The same blend 8 (AVX2) or 16 (AVX-512) pixels at a time, the channels as 16-bit lanes and
// each pixel's level spread over its three colour lanes (0 in the fourth, which keeps it).
// The level (alpha x mul) >> 9 is a high multiply by mul x 128 (at most 32768). Each returns
// how many pixels it did; the rest go through the bytes above.
__attribute__((target("avx2"))) int32_t step_avx2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t mul) {
  const __m256i m = _mm256_set1_epi32(static_cast<int>(mul << 7)), zero = _mm256_setzero_si256();
  const __m256i magic = _mm256_set1_epi16(static_cast<short>(33027)), c127 = _mm256_set1_epi16(127);
  const __m256i rgb = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i l32 = _mm256_mulhi_epu16(_mm256_srli_epi32(sp, 24), m);
    const __m256i lw = _mm256_or_si256(l32, _mm256_slli_epi32(l32, 16));
    __m256i out[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i L = _mm256_and_si256(h ? _mm256_unpackhi_epi32(lw, lw) : _mm256_unpacklo_epi32(lw, lw), rgb);
      const __m256i sv = h ? _mm256_unpackhi_epi8(sp, zero) : _mm256_unpacklo_epi8(sp, zero);
      const __m256i dv = h ? _mm256_unpackhi_epi8(dp, zero) : _mm256_unpacklo_epi8(dp, zero);
      const __m256i a = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(sv, L), magic), 6);
      const __m256i b =
          _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(dv, _mm256_sub_epi16(c127, L)), magic), 6);
      out[h] = _mm256_add_epi16(a, b);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(out[0], out[1]));
  }
  return i;
}

__attribute__((target("avx512f,avx512bw"))) int32_t step_avx512(uint32_t* d, const uint32_t* s, int32_t n, uint32_t mul) {
  const __m512i m = _mm512_set1_epi32(static_cast<int>(mul << 7)), zero = _mm512_setzero_si512();
  const __m512i magic = _mm512_set1_epi16(static_cast<short>(33027)), c127 = _mm512_set1_epi16(127);
  const __m512i rgb = _mm512_set1_epi64(0x0000FFFFFFFFFFFFll);
  // The last pixels under a mask: a short row (or a column's few chosen pixels) stays wide.
  for (int32_t i = 0; i < n; i += 16) {
    const __mmask16 in = n - i >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512i sp = _mm512_maskz_loadu_epi32(in, s + i);
    const __m512i dp = _mm512_maskz_loadu_epi32(in, d + i);
    const __m512i l32 = _mm512_mulhi_epu16(_mm512_srli_epi32(sp, 24), m);
    const __m512i lw = _mm512_or_si512(l32, _mm512_slli_epi32(l32, 16));
    __m512i out[2];
    for (int h = 0; h < 2; ++h) {
      const __m512i L = _mm512_and_si512(h ? _mm512_unpackhi_epi32(lw, lw) : _mm512_unpacklo_epi32(lw, lw), rgb);
      const __m512i sv = h ? _mm512_unpackhi_epi8(sp, zero) : _mm512_unpacklo_epi8(sp, zero);
      const __m512i dv = h ? _mm512_unpackhi_epi8(dp, zero) : _mm512_unpacklo_epi8(dp, zero);
      const __m512i a = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(sv, L), magic), 6);
      const __m512i b =
          _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(dv, _mm512_sub_epi16(c127, L)), magic), 6);
      out[h] = _mm512_add_epi16(a, b);
    }
    _mm512_mask_storeu_epi32(d + i, in, _mm512_packus_epi16(out[0], out[1]));
  }
  return n;
}

// One level's blend of 16-bit lanes: (s x L) / 127 + (d x R) / 127 with R = 127 - L.
__attribute__((target("avx512f,avx512bw"))) inline __m512i blend_lanes(__m512i sv, __m512i dv, __m512i L, __m512i R,
                                                                     __m512i magic) {
  const __m512i a = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(sv, L), magic), 6);
  const __m512i b = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_mullo_epi16(dv, R), magic), 6);
  return _mm512_add_epi16(a, b);
}
inline __mmask16 first_lanes(int32_t left) {
  return left >= 16 ? __mmask16(0xffff) : left <= 0 ? __mmask16(0) : static_cast<__mmask16>((1u << left) - 1);
}

// k blends of the same source pixels one after another (mul[0 .. k - 1]), the pixels kept in
// 16-bit lanes between them: the bytes of k calls of step_avx512. 32 pixels go at once, so a
// step's four halves are independent chains the processor overlaps; where those pixels' source
// alphas are all one, a step's levels are one broadcast instead of worked out lane by lane.
__attribute__((target("avx512f,avx512bw"))) void steps_avx512(uint32_t* d, const uint32_t* s, int32_t n,
                                                             const uint32_t* mul, int32_t k) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i magic = _mm512_set1_epi16(static_cast<short>(33027)), c127 = _mm512_set1_epi16(127);
  const __m512i rgb = _mm512_set1_epi64(0x0000FFFFFFFFFFFFll);
  for (int32_t i = 0; i < n; i += 32) {
    const __mmask16 in0 = first_lanes(n - i), in1 = first_lanes(n - i - 16);
    const __m512i sp0 = _mm512_maskz_loadu_epi32(in0, s + i), sp1 = _mm512_maskz_loadu_epi32(in1, s + i + 16);
    const __m512i dp0 = _mm512_maskz_loadu_epi32(in0, d + i), dp1 = _mm512_maskz_loadu_epi32(in1, d + i + 16);
    const __m512i alpha0 = _mm512_srli_epi32(sp0, 24), alpha1 = _mm512_srli_epi32(sp1, 24);
    const __m512i s0 = _mm512_unpacklo_epi8(sp0, zero), s1 = _mm512_unpackhi_epi8(sp0, zero);
    const __m512i s2 = _mm512_unpacklo_epi8(sp1, zero), s3 = _mm512_unpackhi_epi8(sp1, zero);
    __m512i d0 = _mm512_unpacklo_epi8(dp0, zero), d1 = _mm512_unpackhi_epi8(dp0, zero);
    __m512i d2 = _mm512_unpacklo_epi8(dp1, zero), d3 = _mm512_unpackhi_epi8(dp1, zero);
    const uint32_t a0 = s[i] >> 24;
    const __m512i first = _mm512_set1_epi32(static_cast<int>(a0));
    if (_mm512_mask_cmpneq_epi32_mask(in0, alpha0, first) == 0 && _mm512_mask_cmpneq_epi32_mask(in1, alpha1, first) == 0) {
      // 16 pixels or fewer left: the second group's lanes would be blended for nothing.
      if (!in1) {
        for (int32_t t = 0; t < k; ++t) {
          const uint64_t l = (a0 * (mul[t] << 7)) >> 16;
          const __m512i L = _mm512_set1_epi64(static_cast<long long>(l | l << 16 | l << 32)), R = _mm512_sub_epi16(c127, L);
          d0 = blend_lanes(s0, d0, L, R, magic);
          d1 = blend_lanes(s1, d1, L, R, magic);
        }
      } else {
        for (int32_t t = 0; t < k; ++t) {
          const uint64_t l = (a0 * (mul[t] << 7)) >> 16;
          const __m512i L = _mm512_set1_epi64(static_cast<long long>(l | l << 16 | l << 32)), R = _mm512_sub_epi16(c127, L);
          d0 = blend_lanes(s0, d0, L, R, magic);
          d1 = blend_lanes(s1, d1, L, R, magic);
          d2 = blend_lanes(s2, d2, L, R, magic);
          d3 = blend_lanes(s3, d3, L, R, magic);
        }
      }
    } else {
      for (int32_t t = 0; t < k; ++t) {
        const __m512i m = _mm512_set1_epi32(static_cast<int>(mul[t] << 7));
        const __m512i l0 = _mm512_mulhi_epu16(alpha0, m), l1 = _mm512_mulhi_epu16(alpha1, m);
        const __m512i w0 = _mm512_or_si512(l0, _mm512_slli_epi32(l0, 16)), w1 = _mm512_or_si512(l1, _mm512_slli_epi32(l1, 16));
        const __m512i L0 = _mm512_and_si512(_mm512_unpacklo_epi32(w0, w0), rgb);
        const __m512i L1 = _mm512_and_si512(_mm512_unpackhi_epi32(w0, w0), rgb);
        const __m512i L2 = _mm512_and_si512(_mm512_unpacklo_epi32(w1, w1), rgb);
        const __m512i L3 = _mm512_and_si512(_mm512_unpackhi_epi32(w1, w1), rgb);
        d0 = blend_lanes(s0, d0, L0, _mm512_sub_epi16(c127, L0), magic);
        d1 = blend_lanes(s1, d1, L1, _mm512_sub_epi16(c127, L1), magic);
        d2 = blend_lanes(s2, d2, L2, _mm512_sub_epi16(c127, L2), magic);
        d3 = blend_lanes(s3, d3, L3, _mm512_sub_epi16(c127, L3), magic);
      }
    }
    _mm512_mask_storeu_epi32(d + i, in0, _mm512_packus_epi16(d0, d1));
    _mm512_mask_storeu_epi32(d + i + 16, in1, _mm512_packus_epi16(d2, d3));
  }
}

using step_fn = int32_t (*)(uint32_t*, const uint32_t*, int32_t, uint32_t);
step_fn wide_step() {
  static const bool w16 = __builtin_cpu_supports("avx512bw"), w8 = __builtin_cpu_supports("avx2");
  return w16 && slicer_row_lanes >= 16 ? step_avx512 : w8 && slicer_row_lanes >= 8 ? step_avx2 : nullptr;
}
SORM_AVX512_QUIET_END
#endif

// A list of levels' composed map: for each source byte s either the one output every row byte
// ends at, or a row of 256 outputs by row byte. Built in two goes, the ends first (which s
// depend on the row byte), the rows when the rows that took the list have paid for them.
struct fold_map {
  int64_t paid = 0;  // the blends the list's rows so far would have cost
  bool ends = false, built = false;
  int32_t rows = 0;
  // The fewest levels for which looking a row up beats blending it: a pixel with a byte that
  // depends on the row's byte is looked up alone, at about 37 blends of a level.
  int32_t worth = 0;
  uint16_t lo[256], hi[256];
  // Per colour byte c: the constant output in its place, or only the flag bit 24 + c where the
  // output depends on the row byte (its row in `table` at at[s]).
  uint32_t put[3][256];
  int16_t at[256];
  // The same by byte, for the wide lookups: the constant output (0 where it depends) and 0xff
  // where it depends.
  alignas(64) uint8_t value[256];
  alignas(64) uint8_t depends[256];
  std::vector<uint8_t> table;
};

// Work counted in blends of one pixel (three bytes) by the wide row kernel: the ends run 512
// 16-bit lanes a level, a table row 256, at about a twelfth of a blend each.
constexpr int64_t kLaneCost = 12;
int64_t ends_cost(int32_t levels) { return 512 * int64_t{levels} / kLaneCost; }
int64_t rows_cost(int32_t rows, int32_t levels) { return 256 * int64_t{rows} * levels / kLaneCost; }

// The maps of the lists a thread met lately, by level list: the rows of a frame share a few
// lists (and so do the frames of a setting). Dropped whole past a size.
struct fold_cache {
  std::unordered_map<std::string, fold_map> maps;
  size_t bytes = 0;
  int64_t folds = 0;
};
thread_local fold_cache cache;
constexpr size_t kCacheBytes = size_t{8} << 20;

void build_ends(fold_map& f, const uint8_t* lv, int32_t levels) {
  fold_ends(f.lo, f.hi, lv, levels);
  f.rows = 0;
  for (int32_t s = 0; s < 256; ++s) {
    const bool depends = f.lo[s] != f.hi[s];
    f.at[s] = static_cast<int16_t>(depends ? f.rows++ : -1);
    for (int32_t c = 0; c < 3; ++c) f.put[c][s] = depends ? 1u << (24 + c) : uint32_t{f.lo[s]} << (8 * c);
    f.value[s] = static_cast<uint8_t>(depends ? 0 : f.lo[s]);
    f.depends[s] = depends ? 0xff : 0;
  }
  const double q = 1.0 - f.rows / 256.0, alone = 1.0 - q * q * q;  // of pixels of random bytes
  f.worth = 5 + static_cast<int32_t>(37.0 * alone + 0.5);
  f.ends = true;
}

void build_rows(fold_map& f, const uint8_t* lv, int32_t levels) {
  f.table.resize(size_t(f.rows) * 256);
  for (int32_t s = 0; s < 256; ++s)
    if (f.at[s] >= 0) fold_all(f.table.data() + size_t(f.at[s]) * 256, static_cast<uint16_t>(s), lv, levels);
  f.built = true;
}

// One pixel through the map: its source pixel sp over the row's pixel dp.
inline uint32_t fold_pixel(const fold_map& f, uint32_t sp, uint32_t dp) {
  const uint32_t k = f.put[0][sp & 0xff] | f.put[1][(sp >> 8) & 0xff] | f.put[2][(sp >> 16) & 0xff];
  uint32_t out = (dp & 0xff000000u) | (k & 0xffffffu);
  if (k >> 24)
    for (int32_t c = 0; c < 3; ++c)
      if (k >> (24 + c) & 1)
        out |= uint32_t{f.table[size_t(f.at[(sp >> (8 * c)) & 0xff]) * 256 + ((dp >> (8 * c)) & 0xff)]} << (8 * c);
  return out;
}

#if defined(__x86_64__)
// 256-byte tables looked up 64 bytes at a time (two 128-byte permutes, picked by the index's
// top bit).
struct byte_table {
  __m512i q[4];
};
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) inline byte_table load_table(const uint8_t* t) {
  return {{_mm512_load_si512(t), _mm512_load_si512(t + 64), _mm512_load_si512(t + 128), _mm512_load_si512(t + 192)}};
}
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) inline __m512i look_up(const byte_table& t, __m512i i) {
  const __m512i lo = _mm512_permutex2var_epi8(t.q[0], i, t.q[1]), hi = _mm512_permutex2var_epi8(t.q[2], i, t.q[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(i), lo, hi);
}
constexpr uint64_t kColourBytes = 0x7777777777777777ull;  // the three colour bytes of 16 pixels

// 16 pixels at a time: the constant bytes looked up, the fourth byte kept, and the pixels with
// a byte that depends on the row's byte done one by one. Returns the pixels done (all).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) int32_t fold_apply_vbmi(const fold_map& f, uint32_t* d,
                                                                                const uint32_t* s, int32_t n) {
  const byte_table value = load_table(f.value), depends = load_table(f.depends);
  for (int32_t i = 0; i < n; i += 16) {
    const __mmask16 in = n - i >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512i sp = _mm512_maskz_loadu_epi32(in, s + i), dp = _mm512_maskz_loadu_epi32(in, d + i);
    const __m512i out = _mm512_mask_blend_epi8(kColourBytes, dp, look_up(value, sp));
    _mm512_mask_storeu_epi32(d + i, in, out);
    __mmask16 dep = _mm512_mask_test_epi32_mask(in, look_up(depends, sp), _mm512_set1_epi32(0x00ffffff));
    if (!dep) continue;
    // The row's pixels as they were, read back one by one.
    alignas(64) uint32_t was[16];
    _mm512_store_si512(was, dp);
    for (; dep; dep &= static_cast<__mmask16>(dep - 1)) {
      const int32_t j = __builtin_ctz(dep);
      d[i + j] = fold_pixel(f, s[i + j], was[j]);
    }
  }
  return n;
}

// need[x] for 16 pixels at a time: 1 where a colour byte's source byte depends on the row.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void needs_vbmi(const fold_map& f, uint8_t* need,
                                                                        const uint32_t* s, int32_t n) {
  const byte_table depends = load_table(f.depends);
  for (int32_t i = 0; i < n; i += 16) {
    const __mmask16 in = n - i >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << (n - i)) - 1);
    const __m512i sp = _mm512_maskz_loadu_epi32(in, s + i);
    const __mmask16 dep = _mm512_test_epi32_mask(look_up(depends, sp), _mm512_set1_epi32(0x00ffffff));
    _mm_mask_storeu_epi8(need + i, in, _mm_maskz_mov_epi8(dep, _mm_set1_epi8(1)));
  }
}

bool wide_lookups() {
  static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl");
  return vbmi && slicer_row_lanes >= 16;
}
#endif

// Pixels of d take the map for their source pixels s (n of each).
void fold_apply(const fold_map& f, uint32_t* d, const uint32_t* s, int32_t n) {
#if defined(__x86_64__)
  if (wide_lookups()) {
    fold_apply_vbmi(f, d, s, n);
    return;
  }
#endif
  for (int32_t i = 0; i < n; ++i) d[i] = fold_pixel(f, s[i], d[i]);
}

// The row's nonzero levels in *lv and its span and source when the steps can fold (every one a
// blend over one span from one source pointer, whose pixels share one alpha), else false.
bool fold_levels(const slice_step* steps, int32_t m, std::string* lv) {
  if (m < 1) return false;
  const slice_step& f = steps[0];
  const uint32_t alpha = f.src[0] >> 24;
  // One walk over the steps: checked and their levels written together (*lv is left as it
  // falls when they do not fold).
  lv->resize(size_t(m));
  char* out = lv->data();
  size_t levels = 0;
  for (int32_t k = 0; k < m; ++k) {
    const slice_step& st = steps[k];
    if (st.copy || st.src != f.src || st.x0 != f.x0 || st.x1 != f.x1) return false;
    const uint32_t mul = st.opacity == 255 ? 256u : st.opacity;
    const uint32_t L = (alpha * mul) >> 9;
    out[levels] = static_cast<char>(L);
    levels += L != 0;
  }
  if (alphas_differ(f.src, f.x1 - f.x0, alpha)) return false;
  lv->resize(levels);
  return true;
}

// The map of a level list from the thread's cache, its ends and rows built as far as the rows
// that took the list have paid for them, the rows only where looking up beats blending (all of
// it when `always`); n pixels in reach pay.
fold_map& map_of(const std::string& lv, int32_t n, bool always) {
  if (cache.bytes > kCacheBytes) {
    cache.maps.clear();
    cache.bytes = 0;
  }
  const auto* L = reinterpret_cast<const uint8_t*>(lv.data());
  const int32_t levels = static_cast<int32_t>(lv.size());
  auto [it, added] = cache.maps.try_emplace(lv);
  fold_map& map = it->second;
  if (added) cache.bytes += sizeof(fold_map) + lv.size() + 64;
  map.paid += int64_t{n} * levels;
  if (!map.ends && (always || map.paid >= ends_cost(levels))) build_ends(map, L, levels);
  const bool pays = levels >= map.worth && map.paid >= ends_cost(levels) + rows_cost(map.rows, levels);
  if (map.ends && !map.built && (always || pays)) {
    build_rows(map, L, levels);
    cache.bytes += map.table.size();
  }
  return map;
}

// The row through its list's map when it meets fold_levels and the map is built or paid for
// (`always`: built whatever it costs). False, the row untouched, otherwise.
bool fold_row(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m, bool always) {
  thread_local std::string lv;
  if (!fold_levels(steps, m, &lv)) return false;
  const slice_step& f = steps[0];
  const int32_t a = std::max(first, f.x0), e = std::min(end, f.x1);
  if (a < e && !lv.empty()) {  // else nothing in reach, or level 0 everywhere (keeps the row)
    const fold_map& map = map_of(lv, e - a, always);
    if (!map.built || (!always && static_cast<int32_t>(lv.size()) < map.worth)) return false;
    fold_apply(map, row + a, f.src + (a - f.x0), e - a);
  }
  ++cache.folds;
  return true;
}
// Each step in order on pixels first .. end - 1, a block of the row at a time.
void blend_steps(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m) {
  alignas(64) uint32_t lw[kBlock];
#if defined(__x86_64__)
  const step_fn wide = wide_step();
#endif
  for (int32_t b0 = first; b0 < end; b0 += kBlock) {
    const int32_t b1 = std::min(b0 + kBlock, end);
    for (int32_t k = 0; k < m; ++k) {
      const slice_step& st = steps[k];
      const int32_t a = std::max(st.x0, b0), e = std::min(st.x1, b1);
      if (a >= e) continue;
      const uint32_t* s = st.src + (a - st.x0);
      if (st.copy) {
        std::memcpy(row + a, s, size_t(e - a) * 4);
        continue;
      }
      const uint32_t mul = st.opacity == 255 ? 256u : st.opacity;
      if (((255 * mul) >> 9) == 0) continue;  // level 0 for every alpha keeps the row
      int32_t done = 0;
#if defined(__x86_64__)
      if (wide) done = wide(row + a, s, e - a, mul);
#endif
      if (done == e - a) continue;
      step_levels(lw, s + done, e - a - done, mul);
      step_bytes(reinterpret_cast<uint8_t*>(row + a + done), reinterpret_cast<const uint8_t*>(s + done),
                 reinterpret_cast<const uint8_t*>(lw), (e - a - done) * 4);
    }
  }
}

}  // namespace

int32_t slicer_row_lanes = 16;

void slicer_row_ref(uint32_t* row, const slice_step* steps, int32_t m) {
  for (int32_t k = 0; k < m; ++k) {
    const slice_step& st = steps[k];
    if (st.copy) std::memcpy(row + st.x0, st.src, size_t(st.x1 - st.x0) * 4);
    else blit_row_alpha_ref(row + st.x0, st.src, st.x1 - st.x0, st.opacity, 0);
  }
}

void slicer_row(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m) {
  if (m >= kFoldSteps && fold_row(row, first, end, steps, m, false)) return;
  blend_steps(row, first, end, steps, m);
}

bool slicer_row_folded(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m) {
  return fold_row(row, first, end, steps, m, true);
}

int64_t slicer_row_folds() { return cache.folds; }

bool slicer_row_needs(uint8_t* need, int32_t first, int32_t end, const slice_step* steps, int32_t m) {
  thread_local std::string lv;
  if (m < kFoldSteps || !fold_levels(steps, m, &lv)) return false;
  const slice_step& f = steps[0];
  const int32_t a = std::max(first, f.x0), e = std::min(end, f.x1);
  const fold_map* map = nullptr;
  if (a < e && !lv.empty()) {
    map = &map_of(lv, e - a, false);
    if (!map->ends) return false;
  }
  // Outside the span, and under levels of 0, the row keeps its own bytes.
  for (int32_t x = first; x < end; ++x) need[x] = 1;
  if (!map) return true;
#if defined(__x86_64__)
  if (wide_lookups()) {
    needs_vbmi(*map, need + a, f.src + (a - f.x0), e - a);
    return true;
  }
#endif
  for (int32_t x = a; x < e; ++x) {
    const uint32_t sp = f.src[x - f.x0];
    need[x] = (map->put[0][sp & 0xff] | map->put[1][(sp >> 8) & 0xff] | map->put[2][(sp >> 16) & 0xff]) >> 24 != 0;
  }
  return true;
}

int32_t slicer_pack_flags(uint64_t* out, const uint8_t* flags, int32_t n) {
  int32_t count = 0;
  for (int32_t w = 0; w * 64 < n; ++w) {
    const int32_t x0 = w * 64, x1 = std::min(n, x0 + 64);
    uint64_t word = 0;
    int32_t x = x0;
    // Eight flags a load: each byte's multiple lands on its own bit of the top byte, the
    // others' below it or past the word.
    for (; x + 8 <= x1; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, flags + x, 8);
      word |= ((eight * 0x0102040810204080ull) >> 56) << (x - x0);
    }
    for (; x < x1; ++x) word |= uint64_t{flags[x]} << (x - x0);
    out[w] = word;
    count += __builtin_popcountll(word);
  }
  return count;
}

void slicer_row_at(uint32_t* row, ptrdiff_t stride, const int32_t* at, int32_t count, const slice_step* steps,
                   int32_t m) {
  if (count < 1) return;
  // The pixels side by side, each step's source pixels for them gathered beside them (once for
  // a run of steps from one source row): the blends are the row kernel's own on the packed
  // pixels.
  thread_local std::vector<uint32_t> d, s;
  d.resize(size_t(count));
  s.resize(size_t(count));
  for (int32_t j = 0; j < count; ++j) d[size_t(j)] = row[at[j] * stride];
#if defined(__x86_64__)
  const step_fn wide = wide_step();
#endif
  const uint32_t* gathered = nullptr;  // the source (at pixel 0) whose pixels s holds for j0 .. j1
  int32_t g0 = 0, g1 = 0;
#if defined(__x86_64__)
  const bool runs = wide == step_avx512;
#endif
  for (int32_t k = 0; k < m; ++k) {
    const slice_step& st = steps[k];
    int32_t j0 = 0, j1 = count;
    if (st.x0 > at[0]) j0 = static_cast<int32_t>(std::lower_bound(at, at + count, st.x0) - at);
    if (st.x1 <= at[count - 1]) j1 = static_cast<int32_t>(std::lower_bound(at + j0, at + count, st.x1) - at);
    if (j0 >= j1) continue;
    const uint32_t* base = st.src - st.x0;
    if (base != gathered || j0 < g0 || j1 > g1) {
      for (int32_t j = j0; j < j1; ++j) s[size_t(j)] = base[at[j]];
      gathered = base;
      g0 = j0;
      g1 = j1;
    }
    const slice_step packed{s.data() + j0, j0, j1, st.opacity, st.copy};
#if defined(__x86_64__)
    // A run of blends of the same source over the same span: the pixels stay in registers
    // through the run.
    if (runs && !st.copy) {
      uint32_t mul[64];
      int32_t n = 0, e = k;
      for (; e < m && n < 64; ++e) {
        const slice_step& t = steps[e];
        if (t.copy || t.src - t.x0 != base || t.x0 != st.x0 || t.x1 != st.x1) break;
        const uint32_t u = t.opacity == 255 ? 256u : t.opacity;
        if (((255 * u) >> 9) != 0) mul[n++] = u;  // level 0 for every alpha keeps the pixels
      }
      if (n) steps_avx512(d.data() + j0, s.data() + j0, j1 - j0, mul, n);
      k = e - 1;
      continue;
    }
    // Few pixels a step: the wide kernel straight, without the row kernel's blocks.
    if (wide && !st.copy) {
      const uint32_t mul = st.opacity == 255 ? 256u : st.opacity;
      if (((255 * mul) >> 9) == 0) continue;
      const int32_t done = wide(d.data() + j0, s.data() + j0, j1 - j0, mul);
      if (done < j1 - j0) blend_steps(d.data(), j0 + done, j1, &packed, 1);
      continue;
    }
#endif
    blend_steps(d.data(), j0, j1, &packed, 1);
  }
  for (int32_t j = 0; j < count; ++j) row[at[j] * stride] = d[size_t(j)];
}

void slicer_transpose_ref(uint32_t* dst, const uint32_t* src, int32_t sw, int32_t sh, int32_t r0, int32_t r1) {
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = 0; c < sh; ++c) dst[int64_t{r} * sh + c] = src[int64_t{c} * sw + r];
}

void slicer_transpose(uint32_t* dst, const uint32_t* src, int32_t sw, int32_t sh, int32_t r0, int32_t r1) {
  constexpr int32_t kTile = 16;  // a tile's source rows stay in cache while its columns are read
  for (int32_t c0 = 0; c0 < sh; c0 += kTile) {
    const int32_t c1 = std::min(c0 + kTile, sh);
    int32_t r = r0;
#if defined(__x86_64__)
    // Blocks of 4 x 4 pixels turned in registers.
    for (; r + 4 <= r1; r += 4) {
      uint32_t* d = dst + int64_t{r} * sh;
      int32_t c = c0;
      for (; c + 4 <= c1; c += 4) {
        const uint32_t* s = src + int64_t{c} * sw + r;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + sw));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * int64_t{sw}));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * int64_t{sw}));
        const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
        const __m128i ef0 = _mm_unpacklo_epi32(e, f), ef1 = _mm_unpackhi_epi32(e, f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), _mm_unpacklo_epi64(ab0, ef0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + sh + c), _mm_unpackhi_epi64(ab0, ef0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * int64_t{sh} + c), _mm_unpacklo_epi64(ab1, ef1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * int64_t{sh} + c), _mm_unpackhi_epi64(ab1, ef1));
      }
      for (; c < c1; ++c)
        for (int32_t k = 0; k < 4; ++k) d[k * int64_t{sh} + c] = src[int64_t{c} * sw + r + k];
    }
#endif
    for (; r < r1; ++r) {
      uint32_t* d = dst + int64_t{r} * sh;
      for (int32_t c = c0; c < c1; ++c) d[c] = src[int64_t{c} * sw + r];
    }
  }
}

// Median along rows with running histograms (one per byte of the pixel).
#include "posteffects/kernels/median.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "gfx/pe_kernels.h"
#include "gfx/transpose8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

bool pe_median_lanes_allowed = true;
bool pe_median_sorted_allowed = true;

void pe_median_rows_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride,
                        int32_t L) {
  const int32_t a = 2 * L + 1;
  if (!src || !dst || L < 1 || a >= width) return;
  uint8_t win[255 * 2 + 1];
  if (a > static_cast<int32_t>(sizeof win)) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = src + static_cast<int64_t>(y) * stride;
    uint32_t* d = dst + static_cast<int64_t>(y) * stride;
    for (int32_t x = L; x <= width - L - 2; ++x) {
      uint32_t out = 0;
      for (int32_t c = 0; c < 4; ++c) {
        for (int32_t i = 0; i < a; ++i) win[i] = static_cast<uint8_t>(s[x - L + i] >> (8 * c));
        std::nth_element(win, win + L, win + a);
        out |= static_cast<uint32_t>(win[L]) << (8 * c);
      }
      d[x] = out;
    }
  }
}

namespace {
// Per byte: a histogram of the window, the median m and lt, the count of window values below
// m. Moving the window by one takes one value out and one in, which changes lt by at most one
// each way, so the median moves at most to the nearest value in the window below or above.
// Small windows leave wide gaps between their values: a bit per value finds the next one.
struct hist {
  uint16_t h[256];
  uint64_t occ[4];  // bit v set while h[v] > 0
};

inline int32_t below(const hist& t, int32_t m) {
  int32_t w = m >> 6;
  uint64_t bits = t.occ[w] & ((uint64_t{1} << (m & 63)) - 1);
  while (!bits) bits = t.occ[--w];
  return w * 64 + 63 - __builtin_clzll(bits);
}

inline int32_t above(const hist& t, int32_t m) {
  int32_t w = m >> 6;
  uint64_t bits = t.occ[w] & ((~uint64_t{0} << (m & 63)) << 1);
  while (!bits) bits = t.occ[++w];
  return w * 64 + __builtin_ctzll(bits);
}

template <bool Sparse>
inline __attribute__((always_inline)) void step(hist& t, int32_t& m, int32_t& lt, int32_t v, int32_t u, int32_t L) {
  uint16_t* h = t.h;
  if (Sparse) {
    t.occ[v >> 6] &= ~(uint64_t{--h[v] == 0} << (v & 63));
    t.occ[u >> 6] |= uint64_t{1} << (u & 63);
  } else {
    --h[v];
  }
  ++h[u];
  lt += (u < m) - (v < m);
  if (lt > L) {
    if (Sparse) {
      m = below(t, m);
    } else {
      do --m;
      while (!h[m]);
    }
    lt -= h[m];
  } else if (lt + h[m] <= L) {
    lt += h[m];
    if (Sparse) {
      m = above(t, m);
    } else {
      do ++m;
      while (!h[m]);
    }
  }
}

void start(hist& t, int32_t& m, int32_t& lt, const uint8_t* s, int32_t a, int32_t L) {
  std::memset(&t, 0, sizeof t);
  for (int32_t i = 0; i < a; ++i) {
    ++t.h[s[4 * i]];
    t.occ[s[4 * i] >> 6] |= uint64_t{1} << (s[4 * i] & 63);
  }
  m = 0;
  lt = 0;
  while (lt + t.h[m] <= L) lt += t.h[m++];
}

// The four bytes of a pixel step together: their chains are independent and overlap.
template <bool Sparse>
void rows(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride, int32_t L) {
  const int32_t a = 2 * L + 1, last = width - L - 2;
  hist t[4];
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src + static_cast<int64_t>(y) * stride);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * stride);
    int32_t m[4], lt[4];
    for (int32_t c = 0; c < 4; ++c) {
      start(t[c], m[c], lt[c], s + c, a, L);
      d[4 * L + c] = static_cast<uint8_t>(m[c]);
    }
    int32_t m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], l0 = lt[0], l1 = lt[1], l2 = lt[2], l3 = lt[3];
    const uint8_t* out = s;
    const uint8_t* in = s + 4 * a;
    for (int32_t x = L + 1; x <= last; ++x, out += 4, in += 4) {
      step<Sparse>(t[0], m0, l0, out[0], in[0], L);
      step<Sparse>(t[1], m1, l1, out[1], in[1], L);
      step<Sparse>(t[2], m2, l2, out[2], in[2], L);
      step<Sparse>(t[3], m3, l3, out[3], in[3], L);
      d[4 * x] = static_cast<uint8_t>(m0);
      d[4 * x + 1] = static_cast<uint8_t>(m1);
      d[4 * x + 2] = static_cast<uint8_t>(m2);
      d[4 * x + 3] = static_cast<uint8_t>(m3);
    }
  }
}
// Window 3: the median of three bytes directly, across the row's bytes in vectors.
SORM_CLONES void rows3(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride) {
  const int32_t n = (width - 3) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src + static_cast<int64_t>(y) * stride + 1);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * stride + 1);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t a = s[i - 4], b = s[i], c = s[i + 4];
      const uint8_t lo = a < b ? a : b, hi = a < b ? b : a;
      const uint8_t mid = hi < c ? hi : c;
      d[i] = lo > mid ? lo : mid;
    }
  }
}
}  // namespace

namespace {
#if defined(__x86_64__)
// 32 byte lanes side by side, each lane a window sliding along n positions (lane i of
// position p at src[p * ss + i]). Every lane keeps its own histogram (counts of a window of
// at most 255 fit a byte), its median m, lt (window values below m) and eq (values equal to
// m). The histograms change one count at a time, but lt and eq follow from comparisons on all
// 32 lanes at once, and only the lanes whose median must move look at their histogram. A lane's
// counts lie in a row of their own, so the nearest value below or above m is found sixteen
// counts at a time rather than one count a step.
constexpr int32_t kHistPad = 16;                  // zero counts before value 0 and after 255
constexpr int32_t kHistRow = 256 + 2 * kHistPad;  // one lane's row of counts

// Bit k set where count p[k] (k 0..15) is not zero.
inline uint32_t nonzero16(const uint8_t* p) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128()))) & 0xFFFFu;
}
// The nearest value below / above m that the row counts (one must exist).
int32_t nearest_below(const uint8_t* row, int32_t m) {
  for (int32_t base = m - 16;; base -= 16)
    if (const uint32_t nz = nonzero16(row + base)) return base + 31 - __builtin_clz(nz);
}
int32_t nearest_above(const uint8_t* row, int32_t m) {
  for (int32_t base = m + 1;; base += 16)
    if (const uint32_t nz = nonzero16(row + base)) return base + __builtin_ctz(nz);
}

__attribute__((target("avx2"))) void hist_lanes32(const uint8_t* src, int64_t ss, uint8_t* dst, int64_t ds,
                                                  int32_t n, int32_t L) {
  const int32_t a = 2 * L + 1, last = n - L - 2;
  if (last < L) return;
  alignas(32) uint8_t hist[32][kHistRow];
  std::memset(hist, 0, sizeof hist);
  uint8_t* h[32];
  for (int32_t i = 0; i < 32; ++i) h[i] = hist[i] + kHistPad;
  for (int32_t r = 0; r < a; ++r) {
    const uint8_t* s = src + r * ss;
    for (int32_t i = 0; i < 32; ++i) ++h[i][s[i]];
  }
  alignas(32) uint8_t m[32], lt[32], eq[32];
  for (int32_t i = 0; i < 32; ++i) {
    int32_t v = 0, c = 0;
    while (c + h[i][v] <= L) c += h[i][v++];
    m[i] = static_cast<uint8_t>(v);
    lt[i] = static_cast<uint8_t>(c);
    eq[i] = h[i][v];
  }
  std::memcpy(dst + L * ds, m, 32);
  const __m256i f = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i lim = _mm256_set1_epi8(static_cast<char>(L ^ 0x80));
  const __m256i lim1 = _mm256_set1_epi8(static_cast<char>((L + 1) ^ 0x80));
  __m256i vm = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
  __m256i vlt = _mm256_load_si256(reinterpret_cast<const __m256i*>(lt));
  __m256i veq = _mm256_load_si256(reinterpret_cast<const __m256i*>(eq));
  for (int32_t y = L + 1; y <= last; ++y) {
    const uint8_t* out = src + (y - L - 1) * ss;
    const uint8_t* in = src + (y + L) * ss;
#pragma GCC unroll 32
    for (int32_t i = 0; i < 32; ++i) {
      --h[i][out[i]];
      ++h[i][in[i]];
    }
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i mf = _mm256_xor_si256(vm, f);
    // Compare masks are -1: subtracting one counts it in, adding one counts it out.
    vlt = _mm256_add_epi8(_mm256_sub_epi8(vlt, _mm256_cmpgt_epi8(mf, _mm256_xor_si256(u, f))),
                          _mm256_cmpgt_epi8(mf, _mm256_xor_si256(v, f)));
    veq = _mm256_add_epi8(_mm256_sub_epi8(veq, _mm256_cmpeq_epi8(u, vm)), _mm256_cmpeq_epi8(v, vm));
    const __m256i down = _mm256_cmpgt_epi8(_mm256_xor_si256(vlt, f), lim);
    const __m256i up = _mm256_cmpgt_epi8(lim1, _mm256_xor_si256(_mm256_add_epi8(vlt, veq), f));
    uint32_t move = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(down, up)));
    if (move) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(m), vm);
      _mm256_store_si256(reinterpret_cast<__m256i*>(lt), vlt);
      _mm256_store_si256(reinterpret_cast<__m256i*>(eq), veq);
      const uint32_t fall = static_cast<uint32_t>(_mm256_movemask_epi8(down));
      do {
        const int32_t i = __builtin_ctz(move);
        move &= move - 1;
        const uint8_t* row = h[i];
        const int32_t mi = m[i];
        // The sixteen counts on each side of m; both loads stay inside the padded row. The side
        // the lane moves to holds a value (a lane moves down only with values below m in its
        // window, up only with some above), most often among those sixteen.
        const uint32_t below = nonzero16(row + mi - 16), above = nonzero16(row + mi + 1);
        const bool goes_down = fall >> i & 1;
        int32_t to = goes_down ? mi + 15 - __builtin_clz(below | 1u) : mi + 1 + __builtin_ctz(above | 0x10000u);
        if ((goes_down ? below : above) == 0) to = goes_down ? nearest_below(row, mi - 16) : nearest_above(row, mi + 16);
        lt[i] = static_cast<uint8_t>(goes_down ? lt[i] - row[to] : lt[i] + eq[i]);
        m[i] = static_cast<uint8_t>(to);
        eq[i] = row[to];
      } while (move);
      vm = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
      vlt = _mm256_load_si256(reinterpret_cast<const __m256i*>(lt));
      veq = _mm256_load_si256(reinterpret_cast<const __m256i*>(eq));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + y * ds), vm);
  }
}

// Small windows (up to 2 x 54 + 1): every lane keeps its window sorted in A vectors. A step
// drops the leaving value (the slots from its first copy on take their upper neighbour) and
// inserts the coming one (slot k becomes the middle of slot k - 1, the value and slot k), in
// one pass, branch-free across 32 lanes; the median is slot L. The histogram walks above move often on
// windows this small, as their values lie far apart.
// Slot k becomes max(slot k - 1, min(slot k, u)), from the top down so slot k - 1 is still old.
// Sanitizer builds keep these loops rolled: unrolled across 47 window sizes with every access
// instrumented, this one file took longer to compile than the rest of its library.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORM_UNROLL_WINDOW
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORM_UNROLL_WINDOW
#endif
#endif
#ifndef SORM_UNROLL_WINDOW
#define SORM_UNROLL_WINDOW _Pragma("GCC unroll 64")
#endif

template <int A>
__attribute__((target("avx2"), always_inline)) inline void sorted_insert(__m256i* w, __m256i u) {
SORM_UNROLL_WINDOW
  for (int32_t k = A - 1; k > 0; --k) w[k] = _mm256_max_epu8(w[k - 1], _mm256_min_epu8(w[k], u));
  w[0] = _mm256_min_epu8(w[0], u);
}

// Windows from this size on replace a value in one pass over the slots, smaller ones drop and
// insert in two passes, which ran faster on them.
constexpr int32_t kOnePassFrom = 73;

template <int A>
__attribute__((target("avx2"))) void sorted_lanes32(const uint8_t* src, int64_t ss, uint8_t* dst, int64_t ds,
                                                    int32_t n) {
  constexpr int32_t L = A / 2;
  const int32_t last = n - L - 2;
  if (last < L) return;
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0xFF));
  __m256i w[A];
  for (int32_t k = 0; k < A; ++k) w[k] = top;
  for (int32_t r = 0; r < A; ++r) sorted_insert<A>(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + r * ss)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + L * ds), w[L]);
  for (int32_t y = L + 1; y <= last; ++y) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + (y - L - 1) * ss));
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + (y + L) * ss));
    if constexpr (A < kOnePassFrom) {
      // Drop v: slots holding v or more take the slot above (the top slot becomes free, 255).
SORM_UNROLL_WINDOW
      for (int32_t k = 0; k < A - 1; ++k) {
        const __m256i ge = _mm256_cmpeq_epi8(_mm256_max_epu8(w[k], v), w[k]);
        w[k] = _mm256_blendv_epi8(w[k], w[k + 1], ge);
      }
      w[A - 1] = top;
      sorted_insert<A>(w, u);
    } else {
      // One pass replaces v by u: slot k of the window without v is t_k (slots from v's first copy
      // on take the one above, the top one becomes free, 255), and u goes in as sorted_insert
      // puts it: slot k becomes max(t_{k-1}, min(t_k, u)).
      __m256i below = _mm256_setzero_si256(), cur = w[0];
SORM_UNROLL_WINDOW
      for (int32_t k = 0; k < A - 1; ++k) {
        const __m256i next = w[k + 1];
        const __m256i t = _mm256_blendv_epi8(cur, next, _mm256_cmpeq_epi8(_mm256_max_epu8(cur, v), cur));
        w[k] = _mm256_max_epu8(below, _mm256_min_epu8(t, u));
        below = t;
        cur = next;
      }
      const __m256i t = _mm256_blendv_epi8(cur, top, _mm256_cmpeq_epi8(_mm256_max_epu8(cur, v), cur));
      w[A - 1] = _mm256_max_epu8(below, _mm256_min_epu8(t, u));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + y * ds), w[L]);
  }
}

// Radii the sorted windows serve; larger ones keep the histograms (past about 54 the sorted
// steps cost more than the histogram walks, which move less often on wide windows).
constexpr int32_t kSortedMax = 54;
template <int... Ls>
bool sorted_lanes_for(int32_t L, const uint8_t* src, int64_t ss, uint8_t* dst, int64_t ds, int32_t n,
                      std::integer_sequence<int, Ls...>) {
  return ((L == Ls ? (sorted_lanes32<2 * Ls + 1>(src, ss, dst, ds, n), true) : false) || ...);
}

bool sorted_lanes(int32_t L, const uint8_t* src, int64_t ss, uint8_t* dst, int64_t ds, int32_t n) {
  if (L < 2 || L > kSortedMax || !pe_median_sorted_allowed) return false;
  return sorted_lanes_for(L, src, ss, dst, ds, n,
                          std::make_integer_sequence<int, kSortedMax + 1>{});
}

void lanes32(const uint8_t* src, int64_t ss, uint8_t* dst, int64_t ds, int32_t n, int32_t L) {
  if (!sorted_lanes(L, src, ss, dst, ds, n)) hist_lanes32(src, ss, dst, ds, n, L);
}

bool lanes_fit(int32_t L, int32_t lanes_across) {
  return pe_median_lanes_allowed && L >= 2 && L <= 127 && lanes_across >= 8 && __builtin_cpu_supports("avx2");
}

// Eight rows of eight pixels (row j at r + j * rs) become eight columns (column k at
// c + k * cs): the same exchange turns them back.
__attribute__((target("avx2"))) inline void turn8(const uint32_t* r, int64_t rs, uint32_t* c, int64_t cs) {
  __m256i v[8];
  for (int j = 0; j < 8; ++j) v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + j * rs));
  transpose8(v);
  for (int k = 0; k < 8; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + k * cs), v[k]);
}

// Rows through the lanes: eight rows at a time side by side (pixel x of the eight rows is 32
// bytes at position x), filtered, and written back. A last short block overlaps the one
// before it; it recomputes the same pixels.
__attribute__((target("avx2"))) void rows_lanes(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                                                int32_t stride, int32_t L) {
  std::vector<uint32_t> t(static_cast<size_t>(width) * 16);
  uint32_t* in = t.data();
  uint32_t* out = in + static_cast<size_t>(width) * 8;
  const int32_t first = L, last = width - L - 2;
  for (int32_t b = 0; b < height; b += 8) {
    const int32_t y0 = b + 8 <= height ? b : height - 8;
    const uint32_t* s = src + static_cast<int64_t>(y0) * stride;
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) turn8(s + x, stride, in + x * 8, 8);
    for (; x < width; ++x)
      for (int32_t j = 0; j < 8; ++j) in[x * 8 + j] = s[static_cast<int64_t>(j) * stride + x];
    lanes32(reinterpret_cast<const uint8_t*>(in), 32, reinterpret_cast<uint8_t*>(out), 32, width, L);
    uint32_t* d = dst + static_cast<int64_t>(y0) * stride;
    x = first;
    for (; x + 8 <= last + 1; x += 8) turn8(out + x * 8, 8, d + x, stride);
    for (; x <= last; ++x)
      for (int32_t j = 0; j < 8; ++j) d[static_cast<int64_t>(j) * stride + x] = out[x * 8 + j];
  }
}

// Columns in strips of eight pixels (32 bytes); a last short strip overlaps the one before.
void cols_lanes(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t L) {
  const int64_t row = static_cast<int64_t>(width) * 4;
  for (int32_t b = 0; b < width; b += 8) {
    const int32_t x0 = b + 8 <= width ? b : width - 8;
    lanes32(reinterpret_cast<const uint8_t*>(src + x0), row, reinterpret_cast<uint8_t*>(dst + x0), row, height, L);
  }
}
#else
bool lanes_fit(int32_t, int32_t) { return false; }
void rows_lanes(const uint32_t*, uint32_t*, int32_t, int32_t, int32_t, int32_t) {}
void cols_lanes(const uint32_t*, uint32_t*, int32_t, int32_t, int32_t) {}
#endif
}  // namespace

void pe_median_rows(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride,
                    int32_t L) {
  const int32_t a = 2 * L + 1;
  if (!src || !dst || L < 1 || a >= width || a > 511) return;
  if (L == 1) rows3(src, dst, width, height, stride);
  else if (lanes_fit(L, height)) rows_lanes(src, dst, width, height, stride, L);
  else if (L < 16) rows<true>(src, dst, width, height, stride, L);
  else rows<false>(src, dst, width, height, stride, L);
}

namespace {
// dst[x * rows + y] = src[y * cols + x], in tiles so both sides stay in cache.
void transpose(const uint32_t* src, uint32_t* dst, int32_t cols, int32_t rows) {
  constexpr int32_t T = 32;
  for (int32_t y0 = 0; y0 < rows; y0 += T)
    for (int32_t x0 = 0; x0 < cols; x0 += T) {
      const int32_t y1 = std::min(rows, y0 + T), x1 = std::min(cols, x0 + T);
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
          dst[static_cast<int64_t>(x) * rows + y] = src[static_cast<int64_t>(y) * cols + x];
    }
}

// The columns the filter leaves get the input's pixels: with a window wider than a third of
// the row, the mirrors read some of them, and they must hold this frame, not an older one.
void keep_edges(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t L) {
  const size_t left = static_cast<size_t>(L) * 4, right = static_cast<size_t>(L + 1) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const int64_t r = static_cast<int64_t>(y) * width;
    std::memcpy(dst + r, src + r, left);
    std::memcpy(dst + r + width - L - 1, src + r + width - L - 1, right);
  }
}
}  // namespace

bool pe_median(uint32_t* work, uint32_t* frame, int32_t L, int32_t type) {
  const int32_t w = screen_width, h = screen_height;
  if (!work || !frame || w <= 0 || h <= 0) return false;
  L = std::min(L, (std::min(w, h) - 2) / 2);
  if (L < 1) return false;
  const int32_t a = 2 * L + 1;
  if (type == 0) {
    pe_median_rows(frame, work, w, h, w, L);
    keep_edges(frame, work, w, h, L);
    pe_mirror_borders_h(work, a);
    return true;
  }
  if (lanes_fit(L, w)) {
    cols_lanes(frame, work, w, h, L);
    // The rows the filter leaves take the input's pixels (as keep_edges does for columns).
    std::memcpy(work, frame, static_cast<size_t>(w) * L * 4);
    const int64_t tail = static_cast<int64_t>(h - L - 1) * w;
    std::memcpy(work + tail, frame + tail, static_cast<size_t>(w) * (L + 1) * 4);
    pe_mirror_borders_v(work, a);
    return true;
  }
  // Columns become rows in work (h pixels each), are filtered into frame and come back.
  transpose(frame, work, w, h);
  pe_median_rows(work, frame, h, w, h, L);
  keep_edges(work, frame, h, w, L);
  transpose(frame, work, h, w);
  pe_mirror_borders_v(work, a);
  return true;
}

// Shift, smoothing and box-blur kernels of the post-effects.
#include "gfx/pe_kernels.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "gfx/transpose8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
inline int32_t W() { return screen_width; }
inline int32_t H() { return screen_height; }
inline int64_t at(int32_t x, int32_t y) { return static_cast<int64_t>(y) * W() + x; }
}  // namespace

uint32_t*& pe_work_frame(int32_t stage) {
  return frame_pool.frame_stage[stage >= 0 && stage < 4 ? stage : 0];
}

void pe_wrap_shift_copy(uint32_t* dst, const uint32_t* src, int32_t dx, int32_t dy) {
  const int32_t w = W(), h = H();
  if (!dst || !src || w <= 0 || h <= 0) return;
  if (dx < 0 || dx > w) dx = ((dx % w) + w) % w;
  if (dy < 0 || dy >= h) dy = ((dy % h) + h) % h;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = src + at(0, (y + dy) % h);
    uint32_t* d = dst + at(0, y);
    std::memcpy(d + dx, s, static_cast<size_t>(w - dx) * 4);
    if (dx) std::memcpy(d, s + (w - dx), static_cast<size_t>(dx) * 4);
  }
}

void pe_blur_smooth_pass_ref(const uint32_t* src, uint32_t* dst) {
  const int32_t w = W(), h = H();
  if (!src || !dst) return;
  for (int32_t y = 1; y < h - 1; ++y)
    for (int32_t x = 1; x < w - 1; ++x) {
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int oy = -1; oy <= 1; ++oy)
          for (int ox = -1; ox <= 1; ++ox)
            if (ox || oy) sum += (src[at(x + ox, y + oy)] >> (8 * c)) & 255;
        out |= (sum >> 3) << (8 * c);
      }
      dst[at(x, y)] = out;
    }
}

// Two 16-bit lanes per word hold two bytes each; eight bytes of at most 255 stay below 4096.
SORM_CLONES void pe_blur_smooth_pass(const uint32_t* src, uint32_t* dst) {
  const int32_t w = W(), h = H();
  if (!src || !dst) return;
  constexpr uint32_t M = 0x00FF00FFu;
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint32_t* up = src + at(0, y - 1);
    const uint32_t* mid = src + at(0, y);
    const uint32_t* dn = src + at(0, y + 1);
    uint32_t* d = dst + at(0, y);
    for (int32_t x = 1; x < w - 1; ++x) {
      const uint32_t n[8] = {up[x - 1], up[x], up[x + 1], mid[x - 1],
                             mid[x + 1], dn[x - 1], dn[x], dn[x + 1]};
      uint32_t lo = 0, hi = 0;
      for (uint32_t p : n) {
        lo += p & M;
        hi += (p >> 8) & M;
      }
      d[x] = ((lo >> 3) & M) | ((hi >> 3) & M) << 8;
    }
  }
}

namespace {
void hor_ref_rows(uint32_t* dst, const uint32_t* src, int32_t size, int32_t y0, int32_t y1) {
  const int32_t w = W();
  const int32_t n = size / 2;
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* s = src + at(0, y);
    uint32_t* d = dst + at(0, y);
    int32_t sb = 0, sg = 0, sr = 0;
    for (int32_t x = 0; x < size; ++x) {
      sb += s[x] & 255;
      sg += (s[x] >> 8) & 255;
      sr += (s[x] >> 16) & 255;
    }
    for (int32_t i = 0; i < w - size; ++i) {
      // The fourth byte is the blur's to leave alone: it keeps what the work frame held.
      uint8_t* o = reinterpret_cast<uint8_t*>(d + n + i);
      o[0] = static_cast<uint8_t>(sb / size);
      o[1] = static_cast<uint8_t>(sg / size);
      o[2] = static_cast<uint8_t>(sr / size);
      const uint32_t out = s[i], in = s[i + size];
      sb += static_cast<int32_t>(in & 255) - static_cast<int32_t>(out & 255);
      sg += static_cast<int32_t>((in >> 8) & 255) - static_cast<int32_t>((out >> 8) & 255);
      sr += static_cast<int32_t>((in >> 16) & 255) - static_cast<int32_t>((out >> 16) & 255);
    }
  }
}
}  // namespace

void pe_box_pass_hor_ref(uint32_t* dst, const uint32_t* src, int32_t size) {
  if (size <= 0 || size >= W()) return;
  hor_ref_rows(dst, src, size, 0, H());
}

void pe_box_pass_ver_ref(uint32_t* dst, const uint32_t* src, int32_t size) {
  const int32_t w = W(), h = H();
  if (size <= 0 || size >= h) return;
  const int32_t n = size / 2;
  // Column sums for a whole row at a time, so memory is walked row by row.
  int32_t* sums = new int32_t[static_cast<size_t>(w) * 3]();
  for (int32_t y = 0; y < size; ++y) {
    const uint32_t* s = src + at(0, y);
    for (int32_t x = 0; x < w; ++x) {
      sums[3 * x] += s[x] & 255;
      sums[3 * x + 1] += (s[x] >> 8) & 255;
      sums[3 * x + 2] += (s[x] >> 16) & 255;
    }
  }
  for (int32_t r = 0; r < h - size; ++r) {
    uint8_t* o = reinterpret_cast<uint8_t*>(dst + at(0, n + r));
    const uint32_t* out = src + at(0, r);
    const uint32_t* in = src + at(0, r + size);
    for (int32_t x = 0; x < w; ++x) {
      int32_t* s3 = sums + 3 * x;
      o[4 * x] = static_cast<uint8_t>(s3[0] / size);
      o[4 * x + 1] = static_cast<uint8_t>(s3[1] / size);
      o[4 * x + 2] = static_cast<uint8_t>(s3[2] / size);
      s3[0] += static_cast<int32_t>(in[x] & 255) - static_cast<int32_t>(out[x] & 255);
      s3[1] += static_cast<int32_t>((in[x] >> 8) & 255) - static_cast<int32_t>((out[x] >> 8) & 255);
      s3[2] += static_cast<int32_t>((in[x] >> 16) & 255) - static_cast<int32_t>((out[x] >> 16) & 255);
    }
  }
  delete[] sums;
}

// Both fast passes divide by multiplying: (sum + 0.5) / size lies at least 0.5 / 255 away from
// a whole number for sums of at most 255 x 255, far more than the float product's error, so
// the truncated product is floor(sum / size).
//
// Running sums of a row with the three channels in 21-bit lanes of one 64-bit word: a row of
// up to 8224 pixels cannot carry from one lane into the next, and a window's sums are the
// difference of two of them, which the loop over the window positions takes in vectors.
namespace {
SORM_CLONES void hor_plain(uint32_t* dst, const uint32_t* src, int32_t size, int32_t y0, int32_t y1) {
  const int32_t w = W();
  if (w > 8224) {
    hor_ref_rows(dst, src, size, y0, y1);
    return;
  }
  const int32_t n = size / 2;
  const float inv = 1.0f / static_cast<float>(size);
  constexpr uint64_t lane = (uint64_t{1} << 21) - 1;
  uint64_t* cum = new uint64_t[static_cast<size_t>(w) + 1];
  cum[0] = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* s = src + at(0, y);
    // Packing takes vectors; only the plain additions stay one after another.
    for (int32_t x = 0; x < w; ++x) {
      const uint64_t p = s[x];
      cum[x + 1] = (p & 255) | ((p >> 8) & 255) << 21 | ((p >> 16) & 255) << 42;
    }
    uint64_t run = 0;
    for (int32_t x = 1; x <= w; ++x) cum[x] = run += cum[x];
    uint32_t* d = dst + at(0, y) + n;
    for (int32_t i = 0; i < w - size; ++i) {
      const uint64_t v = cum[i + size] - cum[i];
      const int32_t sb = static_cast<int32_t>(v & lane);
      const int32_t sg = static_cast<int32_t>((v >> 21) & lane);
      const int32_t sr = static_cast<int32_t>(v >> 42);
      const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(sb) + 0.5f) * inv));
      const uint32_t g = static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(sg) + 0.5f) * inv));
      const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(sr) + 0.5f) * inv));
      d[i] = (d[i] & 0xFF000000u) | r << 16 | g << 8 | b;
    }
  }
  delete[] cum;
}

#if defined(__x86_64__)
// floor(n / d) for every 16-bit n by a multiply-high and two shifts (d 1..255): with
// l = ceil(log2 d) and m = floor(2^16 (2^l - d) / d) + 1, t = n * m >> 16 gives
// floor(n / d) = (t + ((n - t) >> min(l, 1))) >> max(l - 1, 0).
struct div16 {
  __m256i m;
  __m128i sh1, sh2;
};

__attribute__((target("avx2"))) div16 make_div16(int32_t d) {
  int32_t l = 0;
  while ((1 << l) < d) ++l;
  const uint32_t m = static_cast<uint32_t>((uint64_t{1} << 16) * static_cast<uint64_t>((1 << l) - d) / d + 1);
  return {_mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(m))), _mm_cvtsi32_si128(l < 1 ? l : 1),
          _mm_cvtsi32_si128(l > 1 ? l - 1 : 0)};
}

__attribute__((target("avx2"))) inline __m256i div_u16(__m256i n, const div16& k) {
  const __m256i t = _mm256_mulhi_epu16(n, k.m);
  return _mm256_srl_epi16(_mm256_add_epi16(t, _mm256_srl_epi16(_mm256_sub_epi16(n, t), k.sh1)), k.sh2);
}

// The 32 bytes at p as 16-bit lanes: rows 0..3 in lo, 4..7 in hi.
__attribute__((target("avx2"))) inline void lanes(const uint32_t* p, __m256i& lo, __m256i& hi) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
  hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
}

// Columns filled .. upto of the eight rows at s side by side in t (pixel x of the eight rows
// is the 32 bytes at t + 8x), eight columns at a time while they last; returns upto.
__attribute__((target("avx2"))) int32_t fill_lanes(uint32_t* t, const uint32_t* s, int32_t w, int32_t filled,
                                                   int32_t upto) {
  for (; filled + 8 <= upto; filled += 8) {
    __m256i r[8];
    for (int32_t j = 0; j < 8; ++j) {
      // Eight rows are eight streams at once: ask for the lines ahead of them early.
      _mm_prefetch(reinterpret_cast<const char*>(s + at(filled + 64, j)), _MM_HINT_T0);
      r[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at(filled, j)));
    }
    transpose8(r);
    for (int32_t j = 0; j < 8; ++j) _mm256_store_si256(reinterpret_cast<__m256i*>(t + (filled + j) * 8), r[j]);
  }
  for (; filled < upto; ++filled)
    for (int32_t j = 0; j < 8; ++j) t[filled * 8 + j] = s[at(filled, j)];
  (void)w;
  return filled;
}

// Eight rows at a time side by side, so the running sums of all eight advance together in
// 16-bit lanes: a window's sum is at most 255 x 255, and adding the new pixel before taking
// the old one out never leaves the lane. The columns are turned just ahead of the sums and
// every eight sums are turned back into the rows at once, so the buffer stays in cache. A
// last short block overlaps the one before it and writes the same pixels again.
// Rows y0 .. y1 - 1 (at least eight).
__attribute__((target("avx2"))) void hor_lanes(uint32_t* dst, const uint32_t* src, int32_t size, int32_t y0,
                                               int32_t y1) {
  const int32_t w = W(), n = size / 2, cnt = w - size;
  const div16 k = make_div16(size);
  std::vector<uint32_t> buf(static_cast<size_t>(w) * 8 + 16);
  // 32-byte aligned: no vector straddles two cache lines.
  uint32_t* t = buf.data() + ((64 - reinterpret_cast<uintptr_t>(buf.data()) % 64) % 64) / 4;
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  for (int32_t b = y0; b < y1; b += 8) {
    const int32_t top = b + 8 <= y1 ? b : y1 - 8;
    const uint32_t* s = src + at(0, top);
    uint32_t* d = dst + at(0, top);
    int32_t filled = fill_lanes(t, s, w, 0, (size + 7) / 8 * 8 < w ? (size + 7) / 8 * 8 : w);
    __m256i s0 = _mm256_setzero_si256(), s1 = s0;
    for (int32_t i = 0; i < size; ++i) {
      __m256i lo, hi;
      lanes(t + i * 8, lo, hi);
      s0 = _mm256_add_epi16(s0, lo);
      s1 = _mm256_add_epi16(s1, hi);
    }
    for (int32_t i0 = 0; i0 < cnt; i0 += 8) {
      const int32_t m = cnt - i0 < 8 ? cnt - i0 : 8;
      const int32_t need = i0 + m + size;  // the sums read columns up to need - 1
      if (need > filled) filled = fill_lanes(t, s, w, filled, (need + 7) / 8 * 8 < w ? (need + 7) / 8 * 8 : w);
      __m256i r[8];
      for (int32_t c = 0; c < m; ++c) {
        const int32_t i = i0 + c;
        r[c] = _mm256_permute4x64_epi64(_mm256_packus_epi16(div_u16(s0, k), div_u16(s1, k)), 0xD8);
        __m256i ilo, ihi, olo, ohi;
        lanes(t + (i + size) * 8, ilo, ihi);
        lanes(t + i * 8, olo, ohi);
        s0 = _mm256_sub_epi16(_mm256_add_epi16(s0, ilo), olo);
        s1 = _mm256_sub_epi16(_mm256_add_epi16(s1, ihi), ohi);
      }
      // Back into the rows at columns n + i0 ..; the fourth byte stays what dst held.
      const int32_t x = n + i0;
      if (m == 8) {
        transpose8(r);
        for (int32_t j = 0; j < 8; ++j) {
          _mm_prefetch(reinterpret_cast<const char*>(d + at(x + 64, j)), _MM_HINT_T0);
          __m256i* p = reinterpret_cast<__m256i*>(d + at(x, j));
          _mm256_storeu_si256(p, _mm256_blendv_epi8(r[j], _mm256_loadu_si256(p), alpha));
        }
      } else {
        alignas(32) uint32_t v[8][8];
        for (int32_t c = 0; c < m; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(v[c]), r[c]);
        for (int32_t c = 0; c < m; ++c)
          for (int32_t j = 0; j < 8; ++j) {
            uint32_t& q = d[at(x + c, j)];
            q = (q & 0xFF000000u) | (v[c][j] & 0x00FFFFFFu);
          }
      }
    }
  }
}
#endif
}  // namespace

bool pe_box_lanes_allowed = true;

// Rows are independent: bands of whole eight-row blocks over the idle workers, each band's
// last short block overlapping only its own rows.
void pe_box_pass_hor(uint32_t* dst, const uint32_t* src, int32_t size) {
  const int32_t w = W(), h = H();
  if (size <= 0 || size >= w) return;
  auto rows = [&](int64_t first, int64_t end) {
    const auto y0 = static_cast<int32_t>(first / w), y1 = static_cast<int32_t>(end / w);
#if defined(__x86_64__)
    if (pe_box_lanes_allowed && y1 - y0 >= 8 && size <= 255 && __builtin_cpu_supports("avx2")) {
      hor_lanes(dst, src, size, y0, y1);
      return;
    }
#endif
    hor_plain(dst, src, size, y0, y1);
  };
  bands_for(int64_t{w} * h, int64_t{w} * 8, rows);
}

// Column sums of a whole row at a time, one array per channel, so the loop over the columns
// vectorises.
namespace {
// Columns x0 .. x1 - 1.
SORM_CLONES void ver_columns(uint32_t* dst, const uint32_t* src, int32_t size, int32_t x0, int32_t x1) {
  const int32_t h = H(), w = x1 - x0;
  src += x0;
  dst += x0;
  const int32_t n = size / 2;
  const float inv = 1.0f / static_cast<float>(size);
  int32_t* sums = new int32_t[static_cast<size_t>(w) * 3]();
  int32_t* sb = sums;
  int32_t* sg = sums + w;
  int32_t* sr = sums + 2 * w;
  for (int32_t y = 0; y < size; ++y) {
    const uint32_t* s = src + at(0, y);
    for (int32_t x = 0; x < w; ++x) {
      sb[x] += static_cast<int32_t>(s[x] & 255);
      sg[x] += static_cast<int32_t>((s[x] >> 8) & 255);
      sr[x] += static_cast<int32_t>((s[x] >> 16) & 255);
    }
  }
  for (int32_t r = 0; r < h - size; ++r) {
    uint32_t* o = dst + at(0, n + r);
    const uint32_t* out = src + at(0, r);
    const uint32_t* in = src + at(0, r + size);
    for (int32_t x = 0; x < w; ++x) {
      const auto b = static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(sb[x]) + 0.5f) * inv));
      const auto g = static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(sg[x]) + 0.5f) * inv));
      const auto rr = static_cast<uint32_t>(static_cast<int32_t>((static_cast<float>(sr[x]) + 0.5f) * inv));
      o[x] = (o[x] & 0xFF000000u) | rr << 16 | g << 8 | b;
      sb[x] += static_cast<int32_t>(in[x] & 255) - static_cast<int32_t>(out[x] & 255);
      sg[x] += static_cast<int32_t>((in[x] >> 8) & 255) - static_cast<int32_t>((out[x] >> 8) & 255);
      sr[x] += static_cast<int32_t>((in[x] >> 16) & 255) - static_cast<int32_t>((out[x] >> 16) & 255);
    }
  }
  delete[] sums;
}
}  // namespace

// Columns are independent: bands of 16-column slices (whole cache lines) over the idle workers.
// A band's items are its columns' pixels, a column's height at a time.
void pe_box_pass_ver(uint32_t* dst, const uint32_t* src, int32_t size) {
  const int32_t w = W(), h = H();
  if (size <= 0 || size >= h) return;
  auto columns = [&](int64_t first, int64_t end) {
    ver_columns(dst, src, size, static_cast<int32_t>(first / h), static_cast<int32_t>(end / h));
  };
  bands_for(int64_t{w} * h, int64_t{h} * 16, columns);
}

namespace {
// d[n - 1 - k] = s[k]; the two ranges never overlap, so the copy runs in vectors.
SORM_CLONES void reversed_copy(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n) {
  for (int32_t k = 0; k < n; ++k) d[n - 1 - k] = s[k];
}
}  // namespace

// The pass writes columns (rows) n .. last = W - size + n - 1. On a frame narrower than about
// three halves of the window the near mirror would read past last, into what the work frame
// held before: those reads take last instead. The far mirror then reads only written or
// mirrored pixels, and its one read left of the frame (odd W, size W - 1) takes column 0.
void pe_mirror_borders_h(uint32_t* frame, int32_t size) {
  const int32_t w = W(), h = H();
  const int32_t n = size / 2;
  if (!frame || size < 0 || size >= w) return;
  const int32_t last = w - size + n - 1;
  const int32_t whole = last - n + 1 < n ? last - n + 1 : n;  // left reads that stay in the run
  const int32_t from = w - 2 * n - 2;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = frame + at(0, y);
    // Left: columns n - 1 .. 0 from n .. 2n - 1. Right (after the left, which it may read):
    // columns w - n - 1 .. w - 1 from w - n - 2 down to w - 2n - 2.
    reversed_copy(row + n - whole, row + n, whole);
    for (int32_t k = whole; k < n; ++k) row[n - 1 - k] = row[last];
    if (from >= 0) {
      reversed_copy(row + w - n - 1, row + from, n + 1);
    } else {
      reversed_copy(row + w - n - 1, row, n);
      row[w - 1] = row[0];
    }
  }
}

void pe_mirror_borders_v(uint32_t* frame, int32_t size) {
  const int32_t w = W(), h = H();
  const int32_t n = size / 2;
  if (!frame || size < 0 || size > h - 1) return;
  const int32_t last = h - size + n - 1;
  const size_t row_bytes = static_cast<size_t>(w) * 4;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t from = size - 1 - k <= last ? size - 1 - k : last;
    std::memcpy(frame + at(0, k), frame + at(0, from), row_bytes);
  }
  for (int32_t m = 0; m <= n; ++m) {
    const int32_t to = h - 1 - m, from = h - size - 1 + m;
    if (to != from) std::memcpy(frame + at(0, to), frame + at(0, from), row_bytes);
  }
}

void pe_box_blur_hor(uint32_t** frame, int32_t size, int32_t stage) {
  size &= 255;
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || size == 0 || size >= W()) return;
  pe_box_pass_hor(work, *frame, size);
  mem_swap_ptr(*frame, work);
  pe_mirror_borders_h(*frame, size);
}

void pe_box_blur_ver(uint32_t** frame, int32_t size, int32_t stage) {
  size &= 255;
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work || size == 0 || size >= H()) return;
  pe_box_pass_ver(work, *frame, size);
  mem_swap_ptr(*frame, work);
  pe_mirror_borders_v(*frame, size);
}

void pe_box_blur_2d(uint32_t** frame, int32_t size, int32_t stage) {
  size &= 255;
  if (size == 0 || size >= W() || size >= H()) return;
  pe_box_blur_hor(frame, size, stage);
  pe_box_blur_ver(frame, size, stage);
}

void pe_negate_ref(uint32_t* frame) {
  if (!frame) return;
  const int64_t n = static_cast<int64_t>(W()) * H();
  for (int64_t i = 0; i < n; ++i) frame[i] ^= 0x00FFFFFFu;
}

SORM_CLONES void pe_negate(uint32_t* frame) {
  if (!frame) return;
  const int64_t n = static_cast<int64_t>(W()) * H();
  int64_t i = 0;
  // Scalar up to the first 16-byte boundary, whole groups of four, then the tail.
  while (i < n && (reinterpret_cast<uintptr_t>(frame + i) & 15)) frame[i++] ^= 0x00FFFFFFu;
  uint64_t* q = reinterpret_cast<uint64_t*>(frame + i);
  const int64_t groups = (n - i) / 4;
  constexpr uint64_t m = 0x00FFFFFF00FFFFFFull;
  for (int64_t g = 0; g < groups; ++g) {
    q[2 * g] ^= m;
    q[2 * g + 1] ^= m;
  }
  for (i += groups * 4; i < n; ++i) frame[i] ^= 0x00FFFFFFu;
}

void pe_box_average_square_ref(const uint32_t* src, uint32_t* dst, int32_t k) {
  const int32_t w = W(), h = H(), n = 2 * k;
  if (!src || !dst || k < 1 || n >= w || n >= h) return;
  const uint32_t area = static_cast<uint32_t>(n) * static_cast<uint32_t>(n);
  for (int32_t y = 0; y <= h - n - 2; ++y)
    for (int32_t x = 0; x <= w - n - 1; ++x) {
      uint32_t s[3] = {};
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t p = src[at(x + i, y + j)];
          s[0] += p & 255;
          s[1] += (p >> 8) & 255;
          s[2] += (p >> 16) & 255;
        }
      dst[at(x + k, y + k)] = (s[2] / area) << 16 | (s[1] / area) << 8 | (s[0] / area);
    }
}

// Running sums: the window moves right by a column and down by a row; one division per
// channel and pixel.
void pe_box_average_square_run(const uint32_t* src, uint32_t* dst, int32_t k) {
  const int32_t w = W(), h = H(), n = 2 * k;
  if (!src || !dst || k < 1 || n >= w || n >= h) return;
  const uint32_t area = static_cast<uint32_t>(n) * static_cast<uint32_t>(n);
  // Column sums of the window's n rows, per channel, updated as the window moves down.
  std::vector<uint32_t> col(static_cast<size_t>(w) * 3, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = src[at(x, j)];
      col[x * 3] += p & 255;
      col[x * 3 + 1] += (p >> 8) & 255;
      col[x * 3 + 2] += (p >> 16) & 255;
    }
  for (int32_t y = 0; y <= h - n - 2; ++y) {
    if (y > 0)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t a = src[at(x, y - 1)], b = src[at(x, y + n - 1)];
        col[x * 3] += (b & 255) - (a & 255);
        col[x * 3 + 1] += ((b >> 8) & 255) - ((a >> 8) & 255);
        col[x * 3 + 2] += ((b >> 16) & 255) - ((a >> 16) & 255);
      }
    uint32_t s[3] = {};
    for (int32_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) s[c] += col[i * 3 + c];
    uint32_t* d = dst + at(k, y + k);
    for (int32_t x = 0;; ++x) {
      d[x] = (s[2] / area) << 16 | (s[1] / area) << 8 | (s[0] / area);
      if (x == w - n - 1) break;
      for (int c = 0; c < 3; ++c) s[c] += col[(x + n) * 3 + c] - col[x * 3 + c];
    }
  }
}

void pe_box_average_square(int32_t stage, int32_t k) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame_target || !work || k < 1 || 2 * k >= W() || 2 * k >= H()) return;
  pe_box_average_square_run(frame_target, work, k);
  mem_swap_ptr(frame_target, work);
}

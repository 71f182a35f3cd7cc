// Mosaic kernels. The bilinear sums fit 16 bits (four weights add up to at most 255), so the
// fast form works on 16-bit lanes: AVX2 rows and quadrant means where the processor has them,
// otherwise vectors the compiler builds.
#include "posteffects/kernels/mosaic.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"

namespace {
inline int64_t at(int32_t x, int32_t y, int32_t w) { return static_cast<int64_t>(y) * w + x; }

// Corner values per byte (B, G, R) of the block at (x0, y0): c[corner][byte].
void corners(const uint32_t* src, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t B, int32_t smooth,
             uint32_t c[4][3]) {
  if (!smooth) {
    const int32_t x1 = std::min(x0 + B, w - 1), y1 = std::min(y0 + B, h - 1);
    const uint32_t p[4] = {src[at(x0, y0, w)], src[at(x1, y0, w)], src[at(x0, y1, w)], src[at(x1, y1, w)]};
    for (int q = 0; q < 4; ++q)
      for (int ch = 0; ch < 3; ++ch) c[q][ch] = (p[q] >> (8 * ch)) & 0xFF;
    return;
  }
  const int32_t hb = B / 2;
  const bool whole = x0 + B <= w && y0 + B <= h;
  for (int q = 0; q < 4; ++q) {
    const int32_t qx = x0 + (q & 1) * hb, qy = y0 + (q >> 1) * hb;
    uint32_t s[3] = {0, 0, 0};
    for (int32_t j = 0; j < hb; ++j) {
      const int32_t y = whole ? qy + j : std::min(qy + j, h - 1);
      const uint32_t* row = src + at(0, y, w);
      for (int32_t i = 0; i < hb; ++i) {
        const uint32_t p = row[whole ? qx + i : std::min(qx + i, w - 1)];
        s[0] += p & 0xFF;
        s[1] += (p >> 8) & 0xFF;
        s[2] += (p >> 16) & 0xFF;
      }
    }
    for (int ch = 0; ch < 3; ++ch) c[q][ch] = s[ch] / static_cast<uint32_t>(hb * hb);
  }
}

inline void run_row(uint32_t* row, int32_t w, int32_t s) {
  for (int32_t x = 0; x < w; x += s) {
    const uint32_t v = row[x];
    const int32_t n = std::min(s, w - x);
    for (int32_t i = 1; i < n; ++i) row[x + i] = v;
  }
}
}  // namespace

void pe_mosaic_run_ref(uint32_t* frame, int32_t w, int32_t h, int32_t kind, int32_t s) {
  if (kind < 0 || kind > 2 || s < 2) return;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = kind == 2 ? x : x - x % s;
      const int32_t sy = kind == 1 ? y : y - y % s;
      frame[at(x, y, w)] = frame[at(sx, sy, w)];
    }
}

SORM_CLONES void pe_mosaic_run(uint32_t* frame, int32_t w, int32_t h, int32_t kind, int32_t s) {
  if (kind < 0 || kind > 2 || s < 2) return;
  const size_t row_bytes = static_cast<size_t>(w) * 4;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = frame + at(0, y, w);
    if (kind != 1 && y % s) {
      std::memcpy(row, frame + at(0, y - y % s, w), row_bytes);  // already done
      continue;
    }
    if (kind != 2) run_row(row, w, s);
  }
}

void pe_mosaic_flat_ref(uint32_t* frame, int32_t w, int32_t h, int32_t B) {
  for (int32_t r = 0; r < h / B; ++r)
    for (int32_t c = 0; c < w / B; ++c) {
      const uint32_t v = frame[at(c * B, r * B, w)];
      for (int32_t j = 0; j < B; ++j)
        for (int32_t i = 0; i < B; ++i) frame[at(c * B + i, r * B + j, w)] = v;
    }
}

void pe_mosaic_flat(uint32_t* frame, int32_t w, int32_t h, int32_t B) {
  if (B < 1) return;
  const int32_t cols = w / B * B;
  for (int32_t r = 0; r < h / B; ++r) {
    uint32_t* top = frame + at(0, r * B, w);
    for (int32_t x = 0; x < cols; x += B) std::fill(top + x + 1, top + x + B, top[x]);
    for (int32_t j = 1; j < B; ++j) std::memcpy(top + at(0, j, w), top, static_cast<size_t>(cols) * 4);
  }
}

void pe_mosaic_bilinear_ref(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t B, int32_t smooth) {
  const int32_t cell = B == 8 ? 2 : 1;
  for (int32_t y0 = 0; y0 < h; y0 += B)
    for (int32_t x0 = 0; x0 < w; x0 += B) {
      uint32_t c[4][3];
      corners(src, w, h, x0, y0, B, smooth, c);
      for (int32_t j = 0; j < B && y0 + j < h; ++j)
        for (int32_t i = 0; i < B && x0 + i < w; ++i) {
          const int32_t k = 16 * cell * j + cell * i;
          uint32_t out = dst[at(x0 + i, y0 + j, w)] & 0xFF000000u;
          for (int ch = 0; ch < 3; ++ch) {
            const uint32_t v = c[0][ch] * pe_bilinear_weights[0][k] + c[1][ch] * pe_bilinear_weights[1][k] +
                               c[2][ch] * pe_bilinear_weights[2][k] + c[3][ch] * pe_bilinear_weights[3][k];
            out |= (v >> 8) << (8 * ch);
          }
          dst[at(x0 + i, y0 + j, w)] = out;
        }
    }
}


// Four pixels per vector of sixteen 16-bit lanes (B, G, R, fourth byte each): the block's
// corner values are spread once, each cell's weight fills its pixel's four lanes. The sums fit
// 16 bits. The compiler's vector types give SSE2 pairs by default and AVX2 in the clone.
using u16x16 = uint16_t __attribute__((vector_size(32)));
using u8x16 = uint8_t __attribute__((vector_size(16)));
using u32x4 = uint32_t __attribute__((vector_size(16)));

namespace {
// Whole blocks of one pixel row with AVX2: per 8-pixel chunk two vectors of 16-bit lanes, the
// first holding pixels 0-1 and 4-5, the second 2-3 and 6-7, so one pack puts all eight back in
// order. wv holds the row's weights in that lane order: [chunk half][corner][lane]; they are
// the same for every block of the row, so they stay in registers. K holds each block's four
// corner vectors, spread once per block row.
template <int32_t B>
__attribute__((target("avx2"))) void row_avx2(uint32_t* row, const u16x16 (*K)[4], int32_t nb,
                                              const uint16_t (*wv)[4][16]) {
  const __m256i keep = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  constexpr int32_t halves = B / 4;
  __m256i W[halves][4];
  for (int32_t h = 0; h < halves; ++h)
    for (int q = 0; q < 4; ++q) W[h][q] = _mm256_load_si256(reinterpret_cast<const __m256i*>(wv[h][q]));
  for (int32_t k = 0; k < nb; ++k) {
    const __m256i* kq = reinterpret_cast<const __m256i*>(K[k]);
    const __m256i K0 = _mm256_loadu_si256(kq), K1 = _mm256_loadu_si256(kq + 1);
    const __m256i K2 = _mm256_loadu_si256(kq + 2), K3 = _mm256_loadu_si256(kq + 3);
    uint32_t* o = row + static_cast<int64_t>(k) * B;
    for (int32_t h = 0; h < halves; h += 2) {
      __m256i s[2];
      for (int v = 0; v < 2; ++v) {
        const __m256i a = _mm256_add_epi16(_mm256_mullo_epi16(K0, W[h + v][0]), _mm256_mullo_epi16(K1, W[h + v][1]));
        const __m256i b = _mm256_add_epi16(_mm256_mullo_epi16(K2, W[h + v][2]), _mm256_mullo_epi16(K3, W[h + v][3]));
        s[v] = _mm256_srli_epi16(_mm256_add_epi16(a, b), 8);
      }
      const __m256i px = _mm256_packus_epi16(s[0], s[1]);
      __m256i* d = reinterpret_cast<__m256i*>(o + 4 * h);
      _mm256_storeu_si256(d, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(d), keep), px));
    }
  }
}

// Quadrant means of one half block row with AVX2: groups of hb x hb pixels starting at p (row
// stride w), n pixels along; words[g] := group g's mean per byte B, G, R, fourth byte 0. The
// sums fit 16-bit lanes (at most 64 x 255).
__attribute__((target("avx2"))) void quads_avx2(const uint32_t* p, int32_t w, int32_t n, int32_t hb,
                                                uint32_t* words) {
  const int shift = hb == 4 ? 4 : 6;
  int32_t g = 0;
  if (hb == 4)  // two groups per 32-byte load
    for (; g + 2 <= n / 4; g += 2) {
      const uint32_t* q = p + static_cast<int64_t>(g) * 4;
      __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
      for (int32_t y = 0; y < 4; ++y, q += w) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        a = _mm256_add_epi16(a, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(r)));
        b = _mm256_add_epi16(b, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(r, 1)));
      }
      __m256i t = _mm256_add_epi16(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
      t = _mm256_add_epi16(t, _mm256_srli_si256(t, 8));
      t = _mm256_srli_epi16(t, 4);
      t = _mm256_packus_epi16(t, t);
      words[g] = static_cast<uint32_t>(_mm256_extract_epi32(t, 0)) & 0x00FFFFFFu;
      words[g + 1] = static_cast<uint32_t>(_mm256_extract_epi32(t, 4)) & 0x00FFFFFFu;
    }
  for (; g < n / hb; ++g) {
    const uint32_t* q = p + static_cast<int64_t>(g) * hb;
    __m256i sum = _mm256_setzero_si256();
    for (int32_t y = 0; y < hb; ++y, q += w) {
      const __m128i* r = reinterpret_cast<const __m128i*>(q);
      sum = _mm256_add_epi16(sum, _mm256_cvtepu8_epi16(_mm_loadu_si128(r)));
      if (hb == 8) sum = _mm256_add_epi16(sum, _mm256_cvtepu8_epi16(_mm_loadu_si128(r + 1)));
    }
    __m128i t = _mm_add_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    t = _mm_add_epi16(t, _mm_srli_si128(t, 8));
    t = _mm_srli_epi16(t, shift);
    words[g] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(t, t))) & 0x00FFFFFFu;
  }
}

bool avx2_usable() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
bool g_use_avx2 = avx2_usable();
}  // namespace

bool pe_mosaic_set_avx2(bool on) {
  g_use_avx2 = on && avx2_usable();
  return g_use_avx2;
}

namespace {
// The block size fixed at compile time, so every inner loop has a constant trip count.
template <int32_t B, int32_t smooth>
__attribute__((always_inline)) inline void bilinear(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h) {
  const int32_t cell = B == 8 ? 2 : 1;
  const int32_t quads = B / 4;
  constexpr int32_t run_max = 128;
  u16x16 wt[16][4][4];  // [row j][plane][four pixels]
  for (int32_t j = 0; j < B; ++j)
    for (int q = 0; q < 4; ++q)
      for (int32_t g = 0; g < quads; ++g)
        for (int l = 0; l < 16; ++l) wt[j][q][g][l] = pe_bilinear_weights[q][16 * cell * j + cell * (4 * g + (l >> 2))];
  const u32x4 keep = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  const bool wide = g_use_avx2;
  alignas(32) uint16_t wv[16][4][4][16];  // [row j][chunk half][corner][lane], see row_avx2
  if (wide)
    for (int32_t j = 0; j < B; ++j)
      for (int32_t hv = 0; hv < B / 4; ++hv)
        for (int q = 0; q < 4; ++q)
          for (int l = 0; l < 16; ++l) {
            const int32_t i = 8 * (hv >> 1) + 4 * (l >> 3) + 2 * (hv & 1) + ((l & 7) >> 2);
            wv[j][hv][q][l] = pe_bilinear_weights[q][16 * cell * j + cell * i];
          }
  // Corner vectors of a run of blocks along the block row, then the run's pixel rows in order.
  u16x16 K[run_max][4];
  uint32_t words[2][run_max * 2];
  uint32_t col_br[run_max * 16], col_g[run_max * 16];
  const int32_t blocks = (w + B - 1) / B;
  for (int32_t y0 = 0; y0 < h; y0 += B) {
    const int32_t bh = std::min(B, h - y0);
    for (int32_t b0 = 0; b0 < blocks; b0 += run_max) {
      const int32_t nb = std::min(run_max, blocks - b0);
      const int32_t xa = b0 * B, xb = std::min(w, (b0 + nb) * B);
      if (smooth && bh == B) {
        // Column sums of each half of the block row, then hb columns per quadrant.
        const int32_t hb = B / 2;
        const int shift = B == 8 ? 4 : 6;  // quadrants of 16 or 64 pixels
        for (int v = 0; v < 2; ++v) {
          if (wide) {
            quads_avx2(src + at(xa, y0 + v * hb, w), w, xb - xa, hb, words[v]);
            continue;
          }
          for (int32_t x = xa; x < xb; ++x) col_br[x - xa] = col_g[x - xa] = 0;
          for (int32_t y = y0 + v * hb; y < y0 + (v + 1) * hb; ++y) {
            const uint32_t* p = src + at(xa, y, w);
            for (int32_t x = 0; x < xb - xa; ++x) {
              col_br[x] += p[x] & 0x00FF00FFu;
              col_g[x] += (p[x] >> 8) & 0xFFu;
            }
          }
          // Groups of hb columns summed by halving (loops the compiler vectorises), then the
          // means as corner words: group 2k + u is quadrant (u, v) of block k.
          const int32_t n = xb - xa;
          for (int32_t span = 1; span < hb; span *= 2)
            for (int32_t x = 0; x < n / (2 * span); ++x) {
              col_br[x] = col_br[2 * x] + col_br[2 * x + 1];
              col_g[x] = col_g[2 * x] + col_g[2 * x + 1];
            }
          for (int32_t gi = 0; gi < n / hb; ++gi)
            words[v][gi] = ((col_br[gi] & 0xFFFFu) >> shift) | (col_g[gi] >> shift) << 8 |
                           ((col_br[gi] >> 16) >> shift) << 16;
        }
      }
      for (int32_t k = 0; k < nb; ++k) {
        const int32_t x0 = (b0 + k) * B;
        uint32_t word[4];
        if (!smooth) {
          // Whole corner pixels; the fourth byte is masked off.
          const int32_t x1 = std::min(x0 + B, w - 1), y1 = std::min(y0 + B, h - 1);
          word[0] = src[at(x0, y0, w)];
          word[1] = src[at(x1, y0, w)];
          word[2] = src[at(x0, y1, w)];
          word[3] = src[at(x1, y1, w)];
        } else {
          uint32_t c[4][3];
          if (x0 + B <= w && bh == B) {
            for (int q = 0; q < 4; ++q) word[q] = words[q >> 1][2 * k + (q & 1)];
          } else {
            corners(src, w, h, x0, y0, B, smooth, c);
            for (int q = 0; q < 4; ++q) word[q] = c[q][0] | c[q][1] << 8 | c[q][2] << 16;
          }
        }
        for (int q = 0; q < 4; ++q) {
          const uint32_t p = word[q] & 0x00FFFFFFu;
          const u32x4 pw = {p, p, p, p};
          u8x16 pb;
          std::memcpy(&pb, &pw, 16);
          K[k][q] = __builtin_convertvector(pb, u16x16);
        }
      }
      for (int32_t j = 0; j < bh; ++j) {
        uint32_t* row = dst + at(0, y0 + j, w);
        int32_t k0 = 0;
        if (wide) {
          k0 = std::min(nb, (w - xa) / B);  // whole blocks
          row_avx2<B>(row + xa, K, k0, wv[j]);
        }
        for (int32_t k = k0; k < nb; ++k) {
          const int32_t x0 = (b0 + k) * B;
          const int32_t bw = std::min(B, w - x0);
          uint32_t tmp[16];
          uint32_t* o = bw == B ? row + x0 : tmp;
          if (o == tmp) std::memcpy(tmp, row + x0, static_cast<size_t>(bw) * 4);
          for (int32_t g = 0; g < quads; ++g) {
            const u16x16 a =
                (K[k][0] * wt[j][0][g] + K[k][1] * wt[j][1][g] + K[k][2] * wt[j][2][g] + K[k][3] * wt[j][3][g]) >> 8;
            const u8x16 b = __builtin_convertvector(a, u8x16);
            u32x4 v, d;
            std::memcpy(&v, &b, 16);
            std::memcpy(&d, o + 4 * g, 16);
            d = (d & keep) | v;
            std::memcpy(o + 4 * g, &d, 16);
          }
          if (o == tmp) std::memcpy(row + x0, tmp, static_cast<size_t>(bw) * 4);
        }
      }
    }
  }
}
}  // namespace

SORM_CLONES void pe_mosaic_bilinear(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t B,
                                    int32_t smooth) {
  if (B == 8) smooth ? bilinear<8, 1>(dst, src, w, h) : bilinear<8, 0>(dst, src, w, h);
  else if (B == 16) smooth ? bilinear<16, 1>(dst, src, w, h) : bilinear<16, 0>(dst, src, w, h);
}

void pe_mosaic_kernel(uint32_t** frame, int32_t kind, int32_t size) {
  if (frame && *frame) pe_mosaic_run(*frame, screen_width, screen_height, kind, size);
}
void pe_mosaic_block8(uint32_t** frame) {
  if (frame && *frame) pe_mosaic_flat(*frame, screen_width, screen_height, 8);
}
void pe_mosaic_block16(uint32_t** frame) {
  if (frame && *frame) pe_mosaic_flat(*frame, screen_width, screen_height, 16);
}

namespace {
void bilinear_stage(uint32_t** frame, int32_t stage, int32_t B, int32_t smooth) {
  uint32_t*& work = pe_work_frame(stage);
  if (!frame || !*frame || !work) return;
  pe_mosaic_bilinear(work, *frame, screen_width, screen_height, B, smooth);
  mem_swap_ptr(*frame, work);
}
}  // namespace

void pe_mosaic8_interpol(uint32_t** frame, int32_t stage) { bilinear_stage(frame, stage, 8, 0); }
void pe_mosaic8_smooth(uint32_t** frame, int32_t stage) { bilinear_stage(frame, stage, 8, 1); }
void pe_mosaic16_interpol(uint32_t** frame, int32_t stage) { bilinear_stage(frame, stage, 16, 0); }
void pe_mosaic16_smooth(uint32_t** frame, int32_t stage) { bilinear_stage(frame, stage, 16, 1); }

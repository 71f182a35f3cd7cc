/*
 * Reduces a frame to two colours by comparing each pixel's grey with a small threshold matrix
 * repeated across the screen. A caller first has the matrix built and softened, then passes it
 * with the returned side to the frame pass. The fast pass and the plain one pick the same colour
 * for each pixel; the fast one compares channel sums against prepared thresholds and so avoids
 * dividing per pixel.
 */
#include "posteffects/kernels/dither.h"

#include <cstring>

#include "core/mem.h"
#include "core/rng.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
constexpr uint8_t E0[16] = {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
constexpr uint8_t E1[16] = {16, 128, 64, 0, 80, 192, 240, 176, 144, 208, 224, 112, 32, 96, 160, 48};
constexpr uint8_t D8[64] = {
    255, 235, 214, 197, 191, 197, 214, 235, 235, 203, 171, 146, 137, 146, 171, 203,
    214, 171, 128, 94,  82,  94,  128, 171, 197, 146, 94,  52,  33,  52,  94,  146,
    191, 137, 82,  33,  0,   33,  82,  137, 197, 146, 94,  52,  33,  52,  94,  146,
    214, 171, 128, 94,  82,  94,  128, 171, 235, 203, 171, 146, 137, 146, 171, 203};
constexpr uint8_t D16[256] = {
    255, 244, 228, 219, 210, 202, 195, 191, 189, 191, 195, 202, 210, 219, 228, 244,
    244, 227, 215, 203, 191, 180, 172, 167, 165, 166, 172, 180, 190, 203, 215, 228,
    229, 215, 200, 185, 170, 157, 146, 139, 137, 140, 147, 157, 170, 184, 200, 216,
    219, 203, 185, 166, 148, 133, 121, 114, 110, 113, 121, 133, 149, 167, 184, 203,
    210, 191, 171, 149, 128, 111, 96,  87,  83,  86,  95,  110, 128, 149, 170, 191,
    201, 179, 157, 133, 110, 89,  73,  61,  57,  61,  72,  90,  111, 132, 157, 180,
    195, 171, 146, 121, 95,  73,  53,  39,  34,  39,  53,  73,  95,  121, 146, 172,
    191, 167, 140, 113, 86,  61,  39,  21,  15,  22,  39,  62,  87,  113, 140, 166,
    189, 165, 137, 111, 84,  57,  34,  14,  0,   14,  34,  57,  84,  110, 138, 165,
    190, 166, 140, 114, 87,  62,  39,  22,  14,  22,  39,  61,  87,  113, 140, 167,
    194, 171, 147, 121, 95,  73,  53,  39,  34,  39,  53,  72,  95,  121, 147, 171,
    202, 180, 157, 133, 110, 89,  72,  62,  58,  61,  72,  90,  111, 133, 157, 180,
    210, 191, 170, 148, 128, 111, 95,  87,  84,  86,  95,  110, 128, 148, 170, 190,
    219, 202, 184, 166, 148, 133, 122, 113, 111, 113, 122, 133, 148, 166, 184, 203,
    228, 215, 200, 184, 171, 157, 146, 140, 138, 140, 146, 157, 171, 184, 200, 215,
    244, 227, 216, 203, 190, 180, 172, 166, 164, 167, 171, 180, 191, 203, 215, 227};

// 0..255 once each in random places; the one entry never drawn keeps 0.
void draw_random(uint8_t* m) {
  // Zero marks a free entry, which is why the matrix is cleared first and the values start at 1.
  std::memset(m, 0, 256);
  for (int32_t v = 1; v <= 255; ++v) {
    int32_t r;
    // Draws again until a free entry turns up. 255 values go into 256 entries, so one is always
    // free, but the number of draws varies and grows towards the end: the last value has only two
    // free entries to hit.
    do r = eng_rand() % 256;
    while (m[r] != 0);
    m[r] = static_cast<uint8_t>(v);
  }
}

bool side_ok(int32_t side) { return side == 4 || side == 8 || side == 16; }
}  // namespace

// m needs room for 256 bytes with types 3 and 4, and a return of 0 is a side that the frame passes
// reject.
int32_t pe_dither_matrix(int32_t type, int32_t level, uint8_t* m) {
  int32_t side;
  switch (type) {
    case 0: std::memcpy(m, E0, 16), side = 4; break;
    case 1: std::memcpy(m, E1, 16), side = 4; break;
    case 2: std::memcpy(m, D8, 64), side = 8; break;
    case 3: std::memcpy(m, D16, 256), side = 16; break;
    case 4: draw_random(m), side = 16; break;
    default: return 0;
  }
  const int32_t h = level < 0 ? 0 : level > 128 ? 128 : level;
  // Level 0 leaves the entries as they are and level 128 makes them all 128, which turns the
  // dither into a plain threshold. At level 64 an entry of 0 becomes 64 and 255 becomes 191, as
  // the division truncates towards zero.
  for (int32_t i = 0; i < side * side; ++i) m[i] = static_cast<uint8_t>(128 + (128 - h) * (m[i] - 128) / 128);
  return side;
}

void pe_dither_kernel_ref(uint32_t* frame, const uint8_t* m, int32_t side, uint32_t high, uint32_t low) {
  if (!frame || !m || !side_ok(side)) return;
  const int64_t W = screen_width, H = screen_height;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      uint32_t& p = frame[y * W + x];
      // The fourth byte takes no part in the grey, and the write below replaces it with that of
      // the chosen colour.
      const int32_t grey = static_cast<int32_t>((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3;
      p = grey > m[(y % side) * side + x % side] ? high : low;
    }
}

void pe_dither_kernel(uint32_t* frame, const uint8_t* m, int32_t side, uint32_t high, uint32_t low) {
  if (!frame || !m || !side_ok(side)) return;
  const int64_t W = screen_width, H = screen_height;
  for (int64_t y = 0; y < H; ++y) {
    // grey > T exactly when B + G + R > 3T + 2; the row's thresholds tiled to 16 entries.
    alignas(16) int32_t t[16];
    const uint8_t* mr = m + (y % side) * side;
    // For T = 100 the limit is 302: a sum of 302 still divides to 100, while 303 gives 101 and
    // passes. Each allowed side divides 16, so sixteen entries hold whole repeats of the matrix
    // row. An entry of 255 gives 767, above the largest sum of 765, so even white becomes low
    // there.
    for (int32_t k = 0; k < 16; ++k) t[k] = 3 * mr[k % side] + 2;
    uint32_t* row = frame + y * W;
    int64_t x = 0;
#if defined(__x86_64__)
    const __m128i mask = _mm_set1_epi32(255), lo = _mm_set1_epi32(static_cast<int32_t>(low));
    // low ^ (high ^ low) is high, so masking this value with the comparison result selects a
    // colour without a branch.
    const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(high ^ low));
    const __m128i tv[4] = {_mm_load_si128(reinterpret_cast<const __m128i*>(t)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(t + 4)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(t + 8)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(t + 12))};
    // Steps of 16 keep x a multiple of the side, so tv[q] lines up with the same matrix columns in
    // every step.
    for (; x + 16 <= W; x += 16)
      for (int32_t q = 0; q < 4; ++q) {
        __m128i* at = reinterpret_cast<__m128i*>(row + x + q * 4);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i s = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(p, mask), _mm_and_si128(_mm_srli_epi32(p, 8), mask)),
                                        _mm_and_si128(_mm_srli_epi32(p, 16), mask));
        const __m128i hit = _mm_cmpgt_epi32(s, tv[q]);
        _mm_storeu_si128(at, _mm_xor_si128(lo, _mm_and_si128(hit, flip)));
      }
#endif
    for (; x < W; ++x) {
      const uint32_t p = row[x];
      const int32_t s = static_cast<int32_t>((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255));
      // x carries on from a multiple of 16, or from 0, so x & 15 continues the tiling without a
      // seam.
      row[x] = s > t[x & 15] ? high : low;
    }
  }
}

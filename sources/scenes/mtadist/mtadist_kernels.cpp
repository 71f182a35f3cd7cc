/*
 * Fills the frame row by row, reading every output column from its own picture column with a 16.16
 * row accumulator. The entry point picks the AVX2 loop or the scalar one by asking the processor,
 * and both leave the same pixels and accumulators. The vector loop hands a last odd row to the
 * scalar one.
 */
#include "sources/scenes/mtadist/mtadist_kernels.h"

#include <immintrin.h>

namespace {
// Eight columns at a time: the eight picture rows differ, so the pixels are gathered.
__attribute__((target("avx2"))) void columns_avx2(uint32_t* frame, int32_t sw, int32_t sh,
                                                  const uint32_t* picture, int32_t pic_w,
                                                  const int32_t* col, uint32_t* acc,
                                                  const uint32_t* step) {
  const __m256i w = _mm256_set1_epi32(pic_w);
  // Rounded down to a multiple of 8; a width of 1284 gives 1280 and leaves four columns to the
  // scalar loop.
  const int32_t vec_end = sw & ~7;
  int32_t y = 0;
  // Two rows per pass: the column tables are read and written once for both.
  for (; y + 2 <= sh; y += 2) {
    uint32_t* out = frame + int64_t{y} * sw;
    for (int32_t x = 0; x < vec_end; x += 8) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + x));
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + x));
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x));
      // Accumulators for the second row of the pass.
      const __m256i b = _mm256_add_epi32(a, s);
      // Row x width + column in 32 bits. The gather reads these indices as signed, which is why
      // the picture must stay below 2^31 pixels.
      const __m256i i0 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(a, 16), w), c);
      const __m256i i1 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(b, 16), w), c);
      const __m256i p0 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(picture), i0, 4);
      const __m256i p1 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(picture), i1, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), p0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sw + x), p1);
      // Stores the accumulators two steps on, ready for the next pair of rows.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + x), _mm256_add_epi32(b, s));
    }
    for (int32_t x = vec_end; x < sw; ++x) {
      out[x] = picture[int64_t{acc[x] >> 16} * pic_w + col[x]];
      acc[x] += step[x];
      out[sw + x] = picture[int64_t{acc[x] >> 16} * pic_w + col[x]];
      acc[x] += step[x];
    }
  }
  // The accumulators already stand at row y, so the scalar loop continues from them although it
  // counts from 0.
  if (y < sh) mtadist_columns_ref(frame + int64_t{y} * sw, sw, sh - y, picture, pic_w, col, acc, step);
}
}  // namespace

void mtadist_columns_ref(uint32_t* frame, int32_t sw, int32_t sh, const uint32_t* picture,
                         int32_t pic_w, const int32_t* col, uint32_t* acc, const uint32_t* step) {
  for (int32_t y = 0; y < sh; ++y) {
    uint32_t* out = frame + int64_t{y} * sw;
    for (int32_t x = 0; x < sw; ++x) {
      out[x] = picture[int64_t{acc[x] >> 16} * pic_w + col[x]];
      acc[x] += step[x];
    }
  }
}

void mtadist_columns(uint32_t* frame, int32_t sw, int32_t sh, const uint32_t* picture,
                     int32_t pic_w, const int32_t* col, uint32_t* acc, const uint32_t* step) {
  // The processor is asked once, at the first call. The vector function is built for AVX2 whatever
  // the rest of the program targets, so it must not run without this check.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) columns_avx2(frame, sw, sh, picture, pic_w, col, acc, step);
  else mtadist_columns_ref(frame, sw, sh, picture, pic_w, col, acc, step);
}

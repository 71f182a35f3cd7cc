#pragma once
// An 8 x 8 block of 32-bit pixels turned in registers (shared by the kernels that walk columns
// as rows).
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

// 8 x 8 pixels: rows r[0..7] become columns.
__attribute__((target("avx2"))) inline void transpose8(__m256i r[8]) {
  __m256i a[8], b[8];
  for (int32_t i = 0; i < 8; i += 2) {
    a[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    a[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  for (int32_t i = 0; i < 8; i += 4) {
    b[i] = _mm256_unpacklo_epi64(a[i], a[i + 2]);
    b[i + 1] = _mm256_unpackhi_epi64(a[i], a[i + 2]);
    b[i + 2] = _mm256_unpacklo_epi64(a[i + 1], a[i + 3]);
    b[i + 3] = _mm256_unpackhi_epi64(a[i + 1], a[i + 3]);
  }
  for (int32_t i = 0; i < 4; ++i) {
    r[i] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x20);
    r[i + 4] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x31);
  }
}
#endif

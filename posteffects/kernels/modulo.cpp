/*
 * Replaces the low three bytes of each pixel, in place, by remainders: the row's value for the
 * lowest, the column's for the next and their sum for the third. Two byte tables are built per
 * call, one entry per column and per row. The reference form divides integers pixel by pixel. The
 * fast form turns the column table into floats once and sends each row to the widest path allowed,
 * and the vector paths leave the row's last few pixels to the plain loop.
 */
#include "posteffects/kernels/modulo.h"

#include "core/mem.h"
#include "gfx/avx512_quiet.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

SORM_AVX512_QUIET_BEGIN

namespace {
constexpr int32_t table_max = 4096;

// The tables live in fixed arrays of table_max entries, and the tent divides by n / 2 - 1, which
// is zero for sizes 2 and 3.
bool size_fits(int64_t W, int64_t H) { return W >= 4 && H >= 4 && W <= table_max && H <= table_max; }

// Type 0 uses tents both ways, type 1 a ramp across and a tent down, and all other types ramps
// both ways.
void tables(uint8_t* X, uint8_t* Y, int32_t W, int32_t H, int32_t type) {
  if (type == 0) pe_modulo_tent(X, W);
  else pe_modulo_ramp(X, W);
  if (type == 0 || type == 1) pe_modulo_tent(Y, H);
  else pe_modulo_ramp(Y, H);
}

}  // namespace

// Fills both ends at once. For n = 8, h is 4 and the entries are 0, 85, 170, 255, 255, 170, 85, 0;
// for n = 5 they are 0, 255, 255, 255, 0.
void pe_modulo_tent(uint8_t* t, int32_t n) {
  const int32_t h = n / 2;
  for (int32_t i = 0; i < h; ++i) t[i] = t[n - 1 - i] = static_cast<uint8_t>(i * 255 / (h - 1));
  if (n & 1) t[h] = 255;
}

void pe_modulo_ramp(uint8_t* t, int32_t n) {
  // The numerator is 255 * (n - 1 - i), so n = 4 gives 255, 170, 85, 0. The division needs n above
  // 1.
  for (int32_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>((255 * n - 255 - 255 * i) / (n - 1));
}

void pe_modulo_kernel_ref(uint32_t* frame, int32_t type) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || !size_fits(W, H)) return;
  uint8_t X[table_max], Y[table_max];
  tables(X, Y, static_cast<int32_t>(W), static_cast<int32_t>(H), type);
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      uint8_t* p = reinterpret_cast<uint8_t*>(frame + y * W + x);
      // A zero byte is skipped because it cannot divide. With a row value of 200, a byte of 60
      // becomes 20.
      if (p[0]) p[0] = static_cast<uint8_t>(Y[y] % p[0]);
      if (p[1]) p[1] = static_cast<uint8_t>(X[x] % p[1]);
      // The sum is taken as an int and may reach 510, so it does not wrap: 200 + 255 over a byte
      // of 100 gives 55.
      if (p[2]) p[2] = static_cast<uint8_t>((Y[y] + X[x]) % p[2]);
    }
}

namespace {
// v mod d (v 0..510, d 1..255) as v - q d with q = trunc((v + 1/2) / d): the quotient's
// fraction then lies at least 1/(2d) from a whole number, more than the error of the
// processor's approximate reciprocal (relative 1.5 x 2^-12, so under 0.19/d here). So the
// vector form multiplies by that reciprocal and still gets the exact quotient. A zero byte
// divides by 1 and stays 0.
inline uint32_t rem(float v, int32_t d) {
  const float df = static_cast<float>(d + (d == 0));
  // For v = 254 and d = 255 this is 254.5 / 255, cut to 0, leaving 254; for v = 510 it is just
  // over 2, cut to 2, leaving 0.
  const float q = static_cast<float>(static_cast<int32_t>((v + 0.5f) / df));
  return static_cast<uint32_t>(static_cast<int32_t>(v - q * df));
}

// Handles columns from..to-1, either a whole row or what a vector loop left over. Each remainder
// is smaller than its divisor, so it fits its byte and the shifted parts cannot overlap.
void modulo_span(uint32_t* row, const float* X, float yv, int64_t from, int64_t to) {
  for (int64_t x = from; x < to; ++x) {
    const uint32_t p = row[x];
    const uint32_t b = rem(yv, static_cast<int32_t>(p & 255));
    const uint32_t g = rem(X[x], static_cast<int32_t>((p >> 8) & 255));
    const uint32_t r = rem(X[x] + yv, static_cast<int32_t>((p >> 16) & 255));
    row[x] = (p & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256 rem8(__m256 v, __m256 d) {
  // The conversion must truncate, as rounding to nearest could give a quotient one too high. q * d
  // stays within 510, so the subtraction is exact.
  const __m256 q = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), _mm256_rcp_ps(d))));
  return _mm256_sub_ps(v, _mm256_mul_ps(q, d));
}

__attribute__((target("avx2"))) void modulo_row_avx2(uint32_t* row, const float* X, float yv, int64_t W) {
  const __m256i m = _mm256_set1_epi32(255);
  const __m256 one = _mm256_set1_ps(1.0f), y = _mm256_set1_ps(yv);
  int64_t x = 0;
  for (; x + 8 <= W; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    // Raising a zero byte to 1 avoids the reciprocal of zero, and the remainder by 1 is 0, so the
    // byte stays zero.
    const __m256 b = _mm256_max_ps(_mm256_cvtepi32_ps(_mm256_and_si256(p, m)), one);
    const __m256 g = _mm256_max_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), m)), one);
    const __m256 r = _mm256_max_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), m)), one);
    const __m256 xv = _mm256_loadu_ps(X + x);
    const __m256i rb = _mm256_cvttps_epi32(rem8(y, b));
    const __m256i rg = _mm256_cvttps_epi32(rem8(xv, g));
    const __m256i rr = _mm256_cvttps_epi32(rem8(_mm256_add_ps(xv, y), r));
    __m256i out = _mm256_and_si256(p, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    // The remainders are whole numbers from 0 to 254, so they can be shifted and combined without
    // masking.
    out = _mm256_or_si256(out, _mm256_or_si256(_mm256_slli_epi32(rr, 16), _mm256_or_si256(_mm256_slli_epi32(rg, 8), rb)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
  }
  // Finishes the up to seven pixels left; at width 1366 the loop stops at 1360 and six remain.
  modulo_span(row, X, yv, x, W);
}

// The same sixteen at a time (rcp14: relative error 2^-14).
__attribute__((target("avx512f"))) inline __m512 rem16(__m512 v, __m512 d) {
  const __m512 q = _mm512_cvtepi32_ps(_mm512_cvttps_epi32(_mm512_mul_ps(_mm512_add_ps(v, _mm512_set1_ps(0.5f)), _mm512_rcp14_ps(d))));
  return _mm512_sub_ps(v, _mm512_mul_ps(q, d));
}

__attribute__((target("avx512f"))) void modulo_row_avx512(uint32_t* row, const float* X, float yv, int64_t W) {
  const __m512i m = _mm512_set1_epi32(255);
  const __m512 one = _mm512_set1_ps(1.0f), y = _mm512_set1_ps(yv);
  int64_t x = 0;
  for (; x + 16 <= W; x += 16) {
    const __m512i p = _mm512_loadu_si512(row + x);
    const __m512 b = _mm512_max_ps(_mm512_cvtepi32_ps(_mm512_and_si512(p, m)), one);
    const __m512 g = _mm512_max_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(p, 8), m)), one);
    const __m512 r = _mm512_max_ps(_mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(p, 16), m)), one);
    const __m512 xv = _mm512_loadu_ps(X + x);
    const __m512i rb = _mm512_cvttps_epi32(rem16(y, b));
    const __m512i rg = _mm512_cvttps_epi32(rem16(xv, g));
    const __m512i rr = _mm512_cvttps_epi32(rem16(_mm512_add_ps(xv, y), r));
    __m512i out = _mm512_and_si512(p, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    out = _mm512_or_si512(out, _mm512_or_si512(_mm512_slli_epi32(rr, 16), _mm512_or_si512(_mm512_slli_epi32(rg, 8), rb)));
    _mm512_storeu_si512(row + x, out);
  }
  // Up to fifteen pixels remain here.
  modulo_span(row, X, yv, x, W);
}
#endif

}  // namespace

int32_t pe_modulo_simd = 2;

namespace {
void modulo_row(uint32_t* row, const float* X, float yv, int64_t W) {
#if defined(__x86_64__)
  // Processor support is looked up once, while pe_modulo_simd is read for every row. At level 2
  // without AVX-512F the row falls through to AVX2, then to the plain loop.
  static const bool avx512 = __builtin_cpu_supports("avx512f");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx512 && pe_modulo_simd >= 2) {
    modulo_row_avx512(row, X, yv, W);
    return;
  }
  if (avx2 && pe_modulo_simd >= 1) {
    modulo_row_avx2(row, X, yv, W);
    return;
  }
#endif
  modulo_span(row, X, yv, 0, W);
}
}  // namespace

void pe_modulo_kernel(uint32_t* frame, int32_t type) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || !size_fits(W, H)) return;
  uint8_t X[table_max], Y[table_max];
  tables(X, Y, static_cast<int32_t>(W), static_cast<int32_t>(H), type);
  float Xf[table_max];
  // Floats hold these whole numbers, and their sums up to 510, exactly.
  for (int64_t x = 0; x < W; ++x) Xf[x] = X[x];
  for (int64_t y = 0; y < H; ++y) modulo_row(frame + y * W, Xf, Y[y], W);
}
SORM_AVX512_QUIET_END

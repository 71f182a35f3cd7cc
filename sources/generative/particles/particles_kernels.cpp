#include "sources/generative/particles/particles_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif


namespace {
// The per-piece rates of one tick: the turn of both angles and the ageing, from the wobble.
struct piece_rates {
  float da, db, dage;
};
__attribute__((noinline)) piece_rates rates_of(const particles_piece& p, int32_t elapsed) {
  const float t = static_cast<float>(elapsed) * p.wobble / 1000.0f;
  return {static_cast<float>(p.turn_a * std::sin(static_cast<double>(t))),
          static_cast<float>(p.turn_b * std::cos(static_cast<double>(t))),
          static_cast<float>(p.age_rate * 0.004)};
}

using v4d = double __attribute__((vector_size(32)));
using v4f = float __attribute__((vector_size(16)));
using v4l = int64_t __attribute__((vector_size(32)));
using v4i = int32_t __attribute__((vector_size(16)));
// Eight lanes, for the steps where the machine has 512-bit registers.
using v8d = double __attribute__((vector_size(64)));
using v8f = float __attribute__((vector_size(32)));
using v8l = int64_t __attribute__((vector_size(64)));
using v8i = int32_t __attribute__((vector_size(32)));
#define PK_INLINE inline __attribute__((always_inline))
// The lane helpers are always inlined: no vector crosses a call, whatever the caller's target.
#pragma GCC diagnostic ignored "-Wpsabi"

template <class D>
struct lanes;
template <>
struct lanes<v4d> {
  using F = v4f;
  using L = v4l;
  using I = v4i;
  static constexpr int n = 4;
};
template <>
struct lanes<v8d> {
  using F = v8f;
  using L = v8l;
  using I = v8i;
  static constexpr int n = 8;
};
template <class D>
using mask_of = typename lanes<D>::L;

template <class D = v4d>
PK_INLINE D splat(double v) {
  return D{v, v, v, v};
}
template <class L>
PK_INLINE L splat_bits(int64_t v) {
  return v + L{};
}
// Rounded to float and back: the plain code's float variables.
// (Four lanes built lane by lane: gcc makes the one widening of four floats of it, where the
// converting builtin takes two halves.)
PK_INLINE v4d f32(v4d x) {
  const v4f y = __builtin_convertvector(x, v4f);
  return v4d{y[0], y[1], y[2], y[3]};
}
template <class D, class L = mask_of<D>>
PK_INLINE D pick(L m, D a, D b) {
  return (D)((m & (L)a) | (~m & (L)b));
}
template <class D, class L = mask_of<D>>
PK_INLINE D magnitude(D x) {
  return (D)((L)x & splat_bits<L>(INT64_MAX));
}

// sin and cos: x less the nearest multiple k of pi/2 (pi/2 in a 33-bit head, whose product
// with k < 2^20 is exact, and a tail), the series to the 17th / 18th power on |r| <= pi/4,
// and k's quadrant. Error: a few units in the last place of 1, far inside the 2^-48 the
// decisions below allow.
template <class D>
PK_INLINE void sincos_n(D x, D& s, D& c) {
  using L = mask_of<D>;
  const D big = splat<D>(0x1.8p52);  // adding and taking it away rounds to a whole number
  const D k = (x * splat<D>(0.6366197723675814) + big) - big;
  const D r = (x - k * splat<D>(0x1.921fb544p+0)) - k * splat<D>(0x1.0b4611a626331p-34);
  const D z = r * r;
  // The series' coefficients, highest power first (a - b and a + -b round alike).
  static constexpr double sin_c[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                                     -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
  static constexpr double cos_c[] = {1.0 / 6402373705728000.0, -1.0 / 20922789888000.0, 1.0 / 87178291200.0,
                                     -1.0 / 479001600.0, 1.0 / 3628800.0, -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5};
  D ps = splat<D>(sin_c[0]), pc = splat<D>(cos_c[0]);
  for (size_t i = 1; i < sizeof sin_c / sizeof sin_c[0]; ++i) ps = ps * z + splat<D>(sin_c[i]);
  for (size_t i = 1; i < sizeof cos_c / sizeof cos_c[0]; ++i) pc = pc * z + splat<D>(cos_c[i]);
  const D sr = r + (r * z) * ps;
  const D cr = splat<D>(1.0) - z * pc;
  // k modulo 4 as -2 .. 2.
  const D q = k - splat<D>(4.0) * (((k * splat<D>(0.25)) + big) - big);
  const L odd = (q == splat<D>(1.0)) | (q == splat<D>(-1.0));
  const L half = (q == splat<D>(2.0)) | (q == splat<D>(-2.0));
  const L signs = splat_bits<L>(INT64_MIN);
  s = (D)((L)pick(odd, cr, sr) ^ (signs & (half | (q == splat<D>(-1.0)))));
  c = (D)((L)pick(odd, sr, cr) ^ (signs & (half | (q == splat<D>(1.0)))));
}
PK_INLINE void sincos4(v4d x, v4d& s, v4d& c) { sincos_n(x, s, c); }

// float(a + b s), s within 2^-48 of the library's value: the float the short s gives, and in
// `unsure` the lanes where the library's s could round to another float. The sums of both
// differ by less than |b| 2^-46 + |r| 2^-50; the margin allows four times that.
template <class D, class L = mask_of<D>>
PK_INLINE D add_product(D a, D b, D s, L& unsure) {
  const D r = a + b * s;
  const D d = magnitude(b) * splat<D>(0x1p-44) + magnitude(r) * splat<D>(0x1p-48) + splat<D>(0x1p-1000);
  unsure |= f32(r - d) != f32(r + d);
  return f32(r);
}

// float(r) where r is within d of the library's sum, flagging the lanes where the interval
// holds two floats (or both zeros: their signs could differ).
PK_INLINE v4d sure_f32(v4d r, v4d d, v4l& unsure) {
  const v4f lo = __builtin_convertvector(r - d, v4f), hi = __builtin_convertvector(r + d, v4f);
  const v4i ne = (v4i)lo != (v4i)hi;
  unsure |= v4l{ne[0], ne[1], ne[2], ne[3]};
  return f32(r);
}

// The moving values of a block of pieces, one array per value, widened to double (each holds
// a float), and the per-piece constants.
constexpr int32_t kBlock = 64;
enum { X, Y, Z, VX, VY, VZ, AX, AY, AZ, AGE, ANGLE_A, ANGLE_B, MOVING };
enum { PULL_A, PULL_B, DA, DB, DAGE, FIXED };
template <class D>
struct block {
  static constexpr int n = lanes<D>::n;
  D v[MOVING][kBlock / n];
  D k[FIXED][kBlock / n];
};

// Where each moving value sits in a piece: constant offsets, so an unrolled walk over the
// values is plain loads and stores.
constexpr size_t kFieldAt[MOVING] = {
    offsetof(particles_piece, x),  offsetof(particles_piece, y),   offsetof(particles_piece, z),
    offsetof(particles_piece, vx), offsetof(particles_piece, vy),  offsetof(particles_piece, vz),
    offsetof(particles_piece, ax), offsetof(particles_piece, ay),  offsetof(particles_piece, az),
    offsetof(particles_piece, age), offsetof(particles_piece, angle_a), offsetof(particles_piece, angle_b)};
PK_INLINE float* field(particles_piece& q, int f) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(&q) + kFieldAt[f]);
}

// The AVX2 clone without the clones' -O3: gcc 12's -O3 with AVX drops the float rounding of
// a double stored into a lane (the rates came out unrounded).
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define PK_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PK_CLONES
#endif

// The lanes whose step could not be proved, taken the plain way from their values before it.
template <class D>
__attribute__((noinline)) void redo_plain(const D* m, D* o, uint32_t unsure, particles_piece* const* p,
                                          int32_t elapsed) {
  for (int l = 0; l < lanes<D>::n; ++l) {
    if (!(unsure >> l & 1)) continue;
    particles_piece t = *p[l];
    for (int f = 0; f < MOVING; ++f) *field(t, f) = static_cast<float>(m[f][l]);
    particles_steps_ref(&t, 1, elapsed);
    for (int f = 0; f < MOVING; ++f) o[f][l] = *field(t, f);
  }
}

// Every step of the block's n pieces (n a multiple of the lanes), a group of lanes at a time:
// the groups of one step are independent, so their long sine chains overlap.
template <class D>
PK_INLINE void steps_lanes(block<D>& b, int32_t n, particles_piece* const* p, int32_t steps, int32_t elapsed) {
  using L = mask_of<D>;
  constexpr int N = lanes<D>::n;
  const D limit = splat<D>(particles_fast_angle);
  for (int32_t s = 0; s < steps; ++s) {
    for (int32_t g = 0; g < n / N; ++g) {
      D m[MOVING];
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) m[f] = b.v[f][g];
      const D pull_a = b.k[PULL_A][g], pull_b = b.k[PULL_B][g];
      const D da = b.k[DA][g], db = b.k[DB][g], dage = b.k[DAGE][g];
      L unsure = ~((magnitude(m[ANGLE_A]) <= limit) & (magnitude(m[ANGLE_B]) <= limit));
      D sa, ca, sb, cb;
      sincos_n(m[ANGLE_A], sa, ca);
      sincos_n(m[ANGLE_B], sb, cb);
      D o[MOVING];
      const D vx1 = f32(m[VX] + m[AX]), vy1 = f32(m[VY] + m[AY]);
      o[VZ] = f32(m[VZ] + m[AZ]);
      o[AX] = f32(m[AX] * splat<D>(0.9)), o[AY] = f32(m[AY] * splat<D>(0.9)), o[AZ] = f32(m[AZ] * splat<D>(0.9));
      D vx = f32(vx1 * splat<D>(0.9997));
      vx = add_product(vx, pull_a, sa, unsure);
      o[VX] = add_product(vx, pull_b, sb, unsure);
      D vy = f32(vy1 + splat<D>(0.05) / (splat<D>(1.0) + m[AGE]));
      vy = add_product(vy, pull_a, ca, unsure);
      o[VY] = add_product(vy, pull_b, cb, unsure);
      o[AGE] = f32(m[AGE] + dage);
      o[ANGLE_A] = f32(m[ANGLE_A] + da);
      o[ANGLE_B] = f32(m[ANGLE_B] + db);
      o[X] = f32(m[X] + splat<D>(0.05) * o[VX]);
      o[Y] = f32(m[Y] + splat<D>(0.05) * o[VY]);
      o[Z] = f32(m[Z] + splat<D>(0.05) * o[VZ]);
      if (unsure[0] | unsure[1] | unsure[2] | unsure[3])
        redo_plain(m, o, (unsure[0] & 1) | (unsure[1] & 2) | (unsure[2] & 4) | (unsure[3] & 8), p + N * g, elapsed);
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) b.v[f][g] = o[f];
    }
  }
}

PK_CLONES void steps_block(block<v4d>& b, int32_t n, particles_piece* const* p, int32_t steps, int32_t elapsed) {
  steps_lanes(b, n, p, steps, elapsed);
}
#if defined(__x86_64__)
#define PK_WIDE 1
#define PK_512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline
// The same lane helpers, eight lanes in 512-bit registers: each operation as above, in the same
// order, so every lane computes what the four-lane form computes.
// (The zero-masked forms: gcc 12 warns on the plain ones' undefined fillers.)
PK_512 __m512d f32(__m512d x) { return _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, x)); }
PK_512 __m512d splat8(double v) { return _mm512_set1_pd(v); }
PK_512 void sincos8(__m512d x, __m512d& s, __m512d& c) {
  const __m512d big = splat8(0x1.8p52);
  const __m512d k = _mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(x, splat8(0.6366197723675814)), big), big);
  const __m512d r = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(k, splat8(0x1.921fb544p+0))),
                                  _mm512_mul_pd(k, splat8(0x1.0b4611a626331p-34)));
  const __m512d z = _mm512_mul_pd(r, r);
  static constexpr double sin_c[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                                     -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
  static constexpr double cos_c[] = {1.0 / 6402373705728000.0, -1.0 / 20922789888000.0, 1.0 / 87178291200.0,
                                     -1.0 / 479001600.0, 1.0 / 3628800.0, -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5};
  __m512d ps = splat8(sin_c[0]), pc = splat8(cos_c[0]);
#pragma GCC unroll 16
  for (size_t i = 1; i < sizeof sin_c / sizeof sin_c[0]; ++i) ps = _mm512_add_pd(_mm512_mul_pd(ps, z), splat8(sin_c[i]));
#pragma GCC unroll 16
  for (size_t i = 1; i < sizeof cos_c / sizeof cos_c[0]; ++i) pc = _mm512_add_pd(_mm512_mul_pd(pc, z), splat8(cos_c[i]));
  const __m512d sr = _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(r, z), ps));
  const __m512d cr = _mm512_sub_pd(splat8(1.0), _mm512_mul_pd(z, pc));
  const __m512d q =
      _mm512_sub_pd(k, _mm512_mul_pd(splat8(4.0), _mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(k, splat8(0.25)), big), big)));
  const __mmask8 one = _mm512_cmp_pd_mask(q, splat8(1.0), _CMP_EQ_OQ);
  const __mmask8 minus_one = _mm512_cmp_pd_mask(q, splat8(-1.0), _CMP_EQ_OQ);
  const __mmask8 half = _mm512_cmp_pd_mask(q, splat8(2.0), _CMP_EQ_OQ) | _mm512_cmp_pd_mask(q, splat8(-2.0), _CMP_EQ_OQ);
  const __mmask8 odd = one | minus_one;
  const __m512d signs = splat8(-0.0);
  const __m512d s0 = _mm512_mask_blend_pd(odd, sr, cr), c0 = _mm512_mask_blend_pd(odd, cr, sr);
  s = _mm512_mask_xor_pd(s0, half | minus_one, s0, signs);
  c = _mm512_mask_xor_pd(c0, half | one, c0, signs);
}
PK_512 __m512d add_product8(__m512d a, __m512d b, __m512d s, __mmask8& unsure) {
  const __m512d r = _mm512_add_pd(a, _mm512_mul_pd(b, s));
  const __m512d d = _mm512_add_pd(
      _mm512_add_pd(_mm512_mul_pd(_mm512_abs_pd(b), splat8(0x1p-44)), _mm512_mul_pd(_mm512_abs_pd(r), splat8(0x1p-48))),
      splat8(0x1p-1000));
  unsure |= _mm512_cmp_pd_mask(f32(_mm512_sub_pd(r, d)), f32(_mm512_add_pd(r, d)), _CMP_NEQ_UQ);
  return f32(r);
}

__attribute__((target("avx512f,avx512dq"))) void steps_block(block<v8d>& b, int32_t n, particles_piece* const* p,
                                                           int32_t steps, int32_t elapsed) {
  const __m512d limit = splat8(particles_fast_angle);
  for (int32_t s = 0; s < steps; ++s) {
    for (int32_t g = 0; g < n / 8; ++g) {
      __m512d m[MOVING];
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) m[f] = (__m512d)b.v[f][g];
      const __m512d pull_a = (__m512d)b.k[PULL_A][g], pull_b = (__m512d)b.k[PULL_B][g];
      const __m512d da = (__m512d)b.k[DA][g], db = (__m512d)b.k[DB][g], dage = (__m512d)b.k[DAGE][g];
      __mmask8 unsure = static_cast<__mmask8>(~(_mm512_cmp_pd_mask(_mm512_abs_pd(m[ANGLE_A]), limit, _CMP_LE_OQ) &
                                                _mm512_cmp_pd_mask(_mm512_abs_pd(m[ANGLE_B]), limit, _CMP_LE_OQ)));
      __m512d sa, ca, sb, cb;
      sincos8(m[ANGLE_A], sa, ca);
      sincos8(m[ANGLE_B], sb, cb);
      __m512d o[MOVING];
      const __m512d vx1 = f32(_mm512_add_pd(m[VX], m[AX])), vy1 = f32(_mm512_add_pd(m[VY], m[AY]));
      o[VZ] = f32(_mm512_add_pd(m[VZ], m[AZ]));
      o[AX] = f32(_mm512_mul_pd(m[AX], splat8(0.9)));
      o[AY] = f32(_mm512_mul_pd(m[AY], splat8(0.9)));
      o[AZ] = f32(_mm512_mul_pd(m[AZ], splat8(0.9)));
      __m512d vx = f32(_mm512_mul_pd(vx1, splat8(0.9997)));
      vx = add_product8(vx, pull_a, sa, unsure);
      o[VX] = add_product8(vx, pull_b, sb, unsure);
      __m512d vy = f32(_mm512_add_pd(vy1, _mm512_div_pd(splat8(0.05), _mm512_add_pd(splat8(1.0), m[AGE]))));
      vy = add_product8(vy, pull_a, ca, unsure);
      o[VY] = add_product8(vy, pull_b, cb, unsure);
      o[AGE] = f32(_mm512_add_pd(m[AGE], dage));
      o[ANGLE_A] = f32(_mm512_add_pd(m[ANGLE_A], da));
      o[ANGLE_B] = f32(_mm512_add_pd(m[ANGLE_B], db));
      o[X] = f32(_mm512_add_pd(m[X], _mm512_mul_pd(splat8(0.05), o[VX])));
      o[Y] = f32(_mm512_add_pd(m[Y], _mm512_mul_pd(splat8(0.05), o[VY])));
      o[Z] = f32(_mm512_add_pd(m[Z], _mm512_mul_pd(splat8(0.05), o[VZ])));
      if (unsure) {
        v8d mv[MOVING], ov[MOVING];
        for (int f = 0; f < MOVING; ++f) mv[f] = (v8d)m[f], ov[f] = (v8d)o[f];
        redo_plain(mv, ov, unsure, p + 8 * g, elapsed);
        for (int f = 0; f < MOVING; ++f) o[f] = (__m512d)ov[f];
      }
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) b.v[f][g] = (v8d)o[f];
    }
  }
}

// float(r), r = k s with s the short sine, as rates4 takes it: the ends of its margin compared
// bit for bit as floats (zeros of both signs differ).
PK_512 __m512d rate_f32(__m512d r, __m512d k, __mmask8& unsure) {
  const __m512d d = _mm512_add_pd(
      _mm512_add_pd(_mm512_mul_pd(_mm512_abs_pd(k), splat8(0x1p-46)), _mm512_mul_pd(_mm512_abs_pd(r), splat8(0x1p-48))),
      splat8(0x1p-1000));
  const __m256i lo = _mm256_castps_si256(_mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(r, d)));
  const __m256i hi = _mm256_castps_si256(_mm512_maskz_cvtpd_ps(0xFF, _mm512_add_pd(r, d)));
  unsure |= static_cast<__mmask8>(~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lo, hi))));
  return f32(r);
}

// The rates of eight pieces, each lane as rates4 takes it (below): the float t, the short sine
// where it decides the float, the plain rates in a lane too near a float's edge.
__attribute__((target("avx512f,avx512dq"), noinline)) void rates8(particles_piece* const* p, int32_t elapsed,
                                                                 v8d* da, v8d* db, v8d* dage) {
  alignas(32) float w[8], ta[8], tb[8], ar[8];
  for (int l = 0; l < 8; ++l) w[l] = p[l]->wobble, ta[l] = p[l]->turn_a, tb[l] = p[l]->turn_b, ar[l] = p[l]->age_rate;
  const __m256 t = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(static_cast<float>(elapsed)), _mm256_load_ps(w)),
                                 _mm256_set1_ps(1000.0f));
  const __m512d td = _mm512_maskz_cvtps_pd(0xFF, t), tad = _mm512_maskz_cvtps_pd(0xFF, _mm256_load_ps(ta));
  const __m512d tbd = _mm512_maskz_cvtps_pd(0xFF, _mm256_load_ps(tb));
  __mmask8 unsure =
      static_cast<__mmask8>(~_mm512_cmp_pd_mask(_mm512_abs_pd(td), splat8(particles_fast_angle), _CMP_LE_OQ));
  __m512d s, c;
  sincos8(td, s, c);
  const __m512d ra = _mm512_mul_pd(tad, s), rb = _mm512_mul_pd(tbd, c);
  *da = (v8d)rate_f32(ra, tad, unsure);
  *db = (v8d)rate_f32(rb, tbd, unsure);
  *dage = (v8d)f32(_mm512_mul_pd(_mm512_maskz_cvtps_pd(0xFF, _mm256_load_ps(ar)), splat8(0.004)));
  for (int l = 0; l < 8; ++l) {
    if (!(unsure >> l & 1)) continue;
    const piece_rates rt = rates_of(*p[l], elapsed);
    (*da)[l] = rt.da, (*db)[l] = rt.db;
  }
}
#else
#define PK_WIDE 0
void steps_block(block<v8d>&, int32_t, particles_piece* const*, int32_t, int32_t) {}
void rates8(particles_piece* const*, int32_t, v8d*, v8d*, v8d*) {}
#endif

// The rates of four pieces, the sine and cosine of the wobble by the short sine where it
// decides the float (a lane too near a float's edge takes the plain rates).
void rates4(particles_piece* const* p, int32_t elapsed, v4d& da, v4d& db, v4d& dage) {
  v4d t, ta, tb;
  for (int l = 0; l < 4; ++l) {
    t[l] = static_cast<float>(elapsed) * p[l]->wobble / 1000.0f;
    ta[l] = p[l]->turn_a, tb[l] = p[l]->turn_b;
    dage[l] = static_cast<float>(p[l]->age_rate * 0.004);
  }
  v4l unsure = ~(magnitude(t) <= splat(particles_fast_angle));
  v4d s, c;
  sincos4(t, s, c);
  const v4d ra = ta * s, rb = tb * c;
  da = sure_f32(ra, magnitude(ta) * splat(0x1p-46) + magnitude(ra) * splat(0x1p-48) + splat(0x1p-1000), unsure);
  db = sure_f32(rb, magnitude(tb) * splat(0x1p-46) + magnitude(rb) * splat(0x1p-48) + splat(0x1p-1000), unsure);
  for (int l = 0; l < 4; ++l) {
    if (!unsure[l]) continue;
    const piece_rates rt = rates_of(*p[l], elapsed);
    da[l] = rt.da, db[l] = rt.db;
  }
}
}  // namespace

void particles_steps_ref(particles_piece* pp, int32_t steps, int32_t elapsed) {
  particles_piece& p = *pp;
  const piece_rates rt = rates_of(p, elapsed);
  for (int32_t n = 0; n < steps; ++n) {
    const float vx1 = p.vx + p.ax, vy1 = p.vy + p.ay;
    p.vz += p.az;
    p.ax = static_cast<float>(p.ax * 0.9), p.ay = static_cast<float>(p.ay * 0.9);
    p.az = static_cast<float>(p.az * 0.9);
    const double sa = std::sin(static_cast<double>(p.angle_a)), ca = std::cos(static_cast<double>(p.angle_a));
    const double sb = std::sin(static_cast<double>(p.angle_b)), cb = std::cos(static_cast<double>(p.angle_b));
    float vx = static_cast<float>(vx1 * 0.9997);
    vx = static_cast<float>(vx + p.pull_a * sa);
    p.vx = static_cast<float>(vx + p.pull_b * sb);
    float vy = static_cast<float>(vy1 + 0.05 / (1.0 + p.age));
    vy = static_cast<float>(vy + p.pull_a * ca);
    p.vy = static_cast<float>(vy + p.pull_b * cb);
    p.age += rt.dage;
    p.angle_a += rt.da;
    p.angle_b += rt.db;
    p.x = static_cast<float>(p.x + 0.05 * p.vx);
    p.y = static_cast<float>(p.y + 0.05 * p.vy);
    p.z = static_cast<float>(p.z + 0.05 * p.vz);
  }
}

namespace {
// Blocks of up to kBlock pieces, gathered into lanes of D; a block's count is a multiple of 4,
// its last group padded with copies of its last piece (computed, never written back). The
// pieces past the last multiple of 4 take the plain steps.
template <class D>
void steps_in_blocks(particles_piece* pieces, const int32_t* index, int32_t n, int32_t steps, int32_t elapsed) {
  constexpr int N = lanes<D>::n;
  block<D> b;
  particles_piece* p[kBlock];
  int32_t i = 0;
  for (; i + 4 <= n;) {
    const int32_t m = n - i >= kBlock ? kBlock : (n - i) & ~3;
    const int32_t padded = (m + N - 1) / N * N;
    for (int32_t j = 0; j < padded; ++j) {
      particles_piece& q = pieces[index[i + std::min(j, m - 1)]];
      p[j] = &q;
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) b.v[f][j / N][j % N] = *field(q, f);
      b.k[PULL_A][j / N][j % N] = q.pull_a, b.k[PULL_B][j / N][j % N] = q.pull_b;
    }
    // The rates outside the clone, as the plain step has them.
    if constexpr (N == 8) {
      for (int32_t g = 0; g < padded / 8; ++g) rates8(p + 8 * g, elapsed, &b.k[DA][g], &b.k[DB][g], &b.k[DAGE][g]);
    } else {
      for (int32_t g = 0; g < padded / 4; ++g) {
        v4d da, db, dage;
        rates4(p + 4 * g, elapsed, da, db, dage);
        for (int l = 0; l < 4; ++l) {
          const int32_t j = 4 * g + l;
          b.k[DA][j / N][j % N] = da[l], b.k[DB][j / N][j % N] = db[l], b.k[DAGE][j / N][j % N] = dage[l];
        }
      }
    }
    steps_block(b, padded, p, steps, elapsed);
    for (int32_t j = 0; j < m; ++j)
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) *field(*p[j], f) = static_cast<float>(b.v[f][j / N][j % N]);
    i += m;
  }
  for (; i < n; ++i) particles_steps_ref(&pieces[index[i]], steps, elapsed);
}
}  // namespace

bool particles_wide_steps() {
#if PK_WIDE
  static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return ok;
#else
  return false;
#endif
}

void particles_steps_lanes(particles_piece* pieces, const int32_t* index, int32_t n, int32_t steps,
                           int32_t elapsed, int32_t lanes) {
  if (steps <= 0) return;
  if (lanes == 8 && particles_wide_steps())
    steps_in_blocks<v8d>(pieces, index, n, steps, elapsed);
  else
    steps_in_blocks<v4d>(pieces, index, n, steps, elapsed);
}

void particles_steps(particles_piece* pieces, const int32_t* index, int32_t n, int32_t steps,
                     int32_t elapsed) {
  particles_steps_lanes(pieces, index, n, steps, elapsed, particles_wide_steps() ? 8 : 4);
}

namespace {
// The four corners, one a lane. Each float below comes from a sum of products of the sines
// (each within 2^-50 of the library's) with floats; the margin allows the sines' error
// sixteen times over plus the double roundings.
PK_CLONES bool flake_points4(int32_t variant, float x, float y, float size, float spin, float tilt,
                             float roll, poly_point* pts) {
  const double R = 2.0f * size;
  const double scale = variant ? 1.25f : 1.0f;
  const float offset = variant ? 0.3141592741f : 0.0f;
  v4d angle;
  for (int i = 0; i < 4; ++i)
    angle[i] = static_cast<float>(i) * 1.5707963265f + spin + (i % 2 ? -offset : offset);
  const v4d turns = {tilt, spin, roll, 0.0};
  const v4d limit = splat(particles_fast_angle);
  const v4l far = ~((magnitude(angle) <= limit) & (magnitude(turns) <= limit));
  if (far[0] | far[1] | far[2] | far[3] || !(std::fabs(R * scale) < 1e30)) return false;
  v4d s, c, ts, tc;
  sincos4(angle, s, c);
  sincos4(turns, ts, tc);
  const v4d st = splat(ts[0]), ct = splat(tc[0]), ss = splat(ts[1]), cs = splat(tc[1]);
  const v4d sr = splat(ts[2]), cr = splat(tc[2]);
  const v4d tiny = splat(0x1p-1000);
  v4l unsure = {0, 0, 0, 0};
  const v4d Rd = splat(R), sc = splat(scale), Rs = magnitude(Rd * sc);
  const v4d xr = (s * Rd) * sc, yr = (c * Rd) * sc;
  const v4d X = sure_f32(xr, Rs * splat(0x1p-46) + magnitude(xr) * splat(0x1p-48) + tiny, unsure);
  const v4d Y = sure_f32(yr, Rs * splat(0x1p-46) + magnitude(yr) * splat(0x1p-48) + tiny, unsure);
  // Z is 0: its products are zeros, which change no sum but a zero one (flagged there).
  const v4d Z = splat(0.0);
  const v4d ur = X * st + Z * ct, vr = X * ct - Z * st;
  const v4d U = sure_f32(ur, magnitude(X) * splat(0x1p-46) + magnitude(ur) * splat(0x1p-48) + tiny, unsure);
  const v4d V = sure_f32(vr, magnitude(X) * splat(0x1p-46) + magnitude(vr) * splat(0x1p-48) + tiny, unsure);
  const v4d pr = U * ss + Y * cs;
  const v4d P = sure_f32(pr, (magnitude(U) + magnitude(Y)) * splat(0x1p-46) + magnitude(pr) * splat(0x1p-48) + tiny,
                         unsure);
  const v4d oxr = V * cr + P * sr, oyr = P * cr - V * sr;
  const v4d span = (magnitude(V) + magnitude(P)) * splat(0x1p-46) + tiny;
  const v4d ox = sure_f32(oxr, span + magnitude(oxr) * splat(0x1p-48), unsure);
  const v4d oy = sure_f32(oyr, span + magnitude(oyr) * splat(0x1p-48), unsure);
  if (unsure[0] | unsure[1] | unsure[2] | unsure[3]) return false;
  for (int i = 0; i < 4; ++i) pts[i] = {x + static_cast<float>(ox[i]), y + static_cast<float>(oy[i])};
  return true;
}
}  // namespace

void particles_flake_points(int32_t variant, float x, float y, float size, float spin, float tilt,
                            float roll, poly_point* pts) {
  if (!flake_points4(variant, x, y, size, spin, tilt, roll, pts))
    particles_flake_points_ref(variant, x, y, size, spin, tilt, roll, pts);
}

void particles_streamer_points(int32_t index, float x, float y, float size, float spin, float tilt,
                               float roll, poly_point* pts) {
  const double R = 2.0f * size;
  const int32_t p = index < 0 ? 0 : index;
  const float step = static_cast<float>(3.141592653 / (p % 4 + 8));
  // R sin within |R| 2^-50 of the library's, and one rounding of each.
  const v4d Rd = splat(R), d0 = magnitude(Rd) * splat(0x1p-46) + splat(0x1p-1000);
  v4l unsure = ~(magnitude(Rd) <= splat(1e30));
  float ring_x[32], ring_y[32];
  for (int k = 0; k < 32; k += 4) {
    v4d angle;
    for (int l = 0; l < 4; ++l) angle[l] = static_cast<float>(k + l) * step + spin;
    unsure |= ~(magnitude(angle) <= splat(particles_fast_angle));
    v4d s, c;
    sincos4(angle, s, c);
    const v4d xr = Rd * s, yr = Rd * c;
    const v4d X = sure_f32(xr, d0 + magnitude(xr) * splat(0x1p-48), unsure);
    const v4d Y = sure_f32(yr, d0 + magnitude(yr) * splat(0x1p-48), unsure);
    for (int l = 0; l < 4; ++l) ring_x[k + l] = static_cast<float>(X[l]), ring_y[k + l] = static_cast<float>(Y[l]);
  }
  if (unsure[0] | unsure[1] | unsure[2] | unsure[3])
    particles_streamer_points_ref(index, x, y, size, spin, tilt, roll, pts);
  else
    particles_streamer_from_ring(index, x, y, spin, tilt, roll, ring_x, ring_y, pts);
}

void particles_sincos4(const double* x, double* s, double* c) {
  v4d vs, vc;
  sincos4(v4d{x[0], x[1], x[2], x[3]}, vs, vc);
  for (int l = 0; l < 4; ++l) s[l] = vs[l], c[l] = vc[l];
}

void particles_depth_order_ref(const particles_piece* pieces, int32_t n, int32_t* order) {
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order, order + n, [&](int32_t a, int32_t b) { return pieces[a].z > pieces[b].z; });
}

void particles_depth_order(const particles_piece* pieces, int32_t n, int32_t* order) {
  if (n <= 0) return;
  // Keys that rise as z falls, both zeros alike; four stable passes of a byte each sort them
  // as the stable sort does. A NaN has no place in that order: the plain sort takes it.
  std::vector<uint32_t> key(static_cast<size_t>(n)), key2(static_cast<size_t>(n));
  std::vector<int32_t> tmp(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const float z = pieces[i].z;
    if (std::isnan(z)) {
      particles_depth_order_ref(pieces, n, order);
      return;
    }
    uint32_t b;
    std::memcpy(&b, &z, 4);
    if (z == 0.0f) b = 0;
    const uint32_t rising = b & 0x80000000u ? ~b : b | 0x80000000u;
    key[size_t(i)] = ~rising;
    order[i] = i;
  }
  uint32_t* k_in = key.data();
  uint32_t* k_out = key2.data();
  int32_t* o_in = order;
  int32_t* o_out = tmp.data();
  for (int shift = 0; shift < 32; shift += 8) {
    int32_t count[257] = {};
    for (int32_t i = 0; i < n; ++i) ++count[((k_in[i] >> shift) & 255) + 1];
    if (count[((k_in[0] >> shift) & 255) + 1] == n) continue;  // one bucket: the pass moves nothing
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (int32_t i = 0; i < n; ++i) {
      const int32_t at = count[(k_in[i] >> shift) & 255]++;
      k_out[at] = k_in[i];
      o_out[at] = o_in[i];
    }
    std::swap(k_in, k_out);
    std::swap(o_in, o_out);
  }
  if (o_in != order) std::memcpy(order, o_in, sizeof(int32_t) * static_cast<size_t>(n));
}

void particles_alpha_from_levels_ref(uint8_t* px, const uint8_t* level, int64_t n, const uint8_t* table) {
  for (int64_t i = 0; i < n; ++i) px[i * 4 + 3] = table[level[i]];
}

namespace {
#if defined(__x86_64__)
#define PK_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// 64 levels a time: two 128-byte table lookups (the level's low seven bits), the top bit
// choosing between them, then each 16 alphas moved to byte 3 of their pixels and stored under a
// byte mask that leaves the colour bytes alone.
PK_VBMI int64_t alpha_from_levels_vbmi(uint8_t* px, const uint8_t* level, int64_t n, const uint8_t* table) {
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  alignas(64) uint8_t spread[4][64];
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 64; ++j) spread[k][j] = static_cast<uint8_t>(16 * k + j / 4);
  __m512i to[4];
  for (int k = 0; k < 4; ++k) to[k] = _mm512_load_si512(spread[k]);
  const __mmask64 alpha_bytes = 0x8888888888888888ull;
  int64_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i v = _mm512_loadu_si512(level + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1), high = _mm512_permutex2var_epi8(t2, v, t3);
    const __m512i a = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
    for (int k = 0; k < 4; ++k)
      _mm512_mask_storeu_epi8(px + (i + 16 * k) * 4, alpha_bytes, _mm512_maskz_permutexvar_epi8(~0ull, to[k], a));
  }
  return i;
}
bool vbmi_ok() {
  static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi");
  return ok;
}
#endif
}  // namespace

void particles_alpha_from_levels(uint8_t* px, const uint8_t* level, int64_t n, const uint8_t* table) {
  int64_t i = 0;
#if defined(__x86_64__)
  if (vbmi_ok()) i = alpha_from_levels_vbmi(px, level, n, table);
#endif
  particles_alpha_from_levels_ref(px + i * 4, level + i, n - i, table);
}

/*
 * Turns each screen pixel into a position in an endlessly repeated picture and copies the pixel
 * found there. walk_setup reduces angle, zoom and centre to a start point and four fixed-point
 * steps, all brought into one picture period beforehand, so the loops need just additions and a
 * conditional subtraction. The fast entry point picks a 32-bit vector loop for small pictures or a
 * 64-bit scalar loop for larger ones. All the loops add the same reduced integers, so they read
 * the same picture pixel for the same screen pixel as the plain form.
 */
#include "posteffects/kernels/rotozoom_tiled.h"

#include <immintrin.h>

#include <cmath>

#include "core/mem.h"
#include "gfx/image.h"

namespace {
// Steps beyond +-2^62 are no different modulo any picture period; the clamp keeps the
// float-to-integer conversion defined for huge zooms, and NaN becomes 0.
int64_t step_from(double v) {
  if (!(v == v)) return 0;
  constexpr double lim = 4611686018427387904.0;
  if (v >= lim) return int64_t{1} << 62;
  if (v <= -lim) return -(int64_t{1} << 62);
  // The cast drops the fraction toward zero, so a step smaller than 1/65536 of a picture pixel
  // becomes 0 and that coordinate stands still.
  return static_cast<int64_t>(v);
}

// C++ gives a remainder the sign of its dividend, hence the correction. In a picture 4 pixels wide
// the period is 262144, and a step of -65536 becomes 196608: one pixel back equals three forward.
// The period must be positive, which walk_setup ensures by refusing empty pictures.
int64_t mod_period(__int128 v, int64_t period) {
  __int128 r = v % period;
  if (r < 0) r += period;
  return static_cast<int64_t>(r);
}

// Stays constant for a whole frame; the loops keep their moving positions in locals. pix borrows
// the picture's memory, so the picture must outlive the walk.
struct walk {
  // a and c move u and are reduced by pu; b and d move v and are reduced by pv. a and b apply per
  // column, c and d per row.
  int64_t a, b, c, d;    // per-pixel and per-row steps, reduced into 0..period - 1
  int64_t u0, v0;        // start point
  int64_t pu, pv;        // periods: width and height x 65536
  int64_t tw;
  const uint32_t* pix;
};

// Returns false when the picture has nothing to draw.
bool walk_setup(walk& w, const image* src, int32_t p, int32_t q, float angle, float zoom) {
  if (!src || !src->pixels || src->width <= 0 || src->height <= 0) return false;
  w.tw = src->width;
  w.pu = int64_t{src->width} * 65536;
  w.pv = int64_t{src->height} * 65536;
  // Rows are taken to follow each other without padding, since the loops index by row x width +
  // column.
  w.pix = reinterpret_cast<const uint32_t*>(src->pixels);
  const float s = std::sin(angle), c = std::cos(angle);
  const float fa = s * 65536.0f * zoom, fb = 65536.0f * c * zoom;
  const double ang2 = static_cast<double>(angle) + 1.5707963265;
  const double s2 = std::sin(ang2), c2 = std::cos(ang2);
  const double dz = zoom;
  const int64_t a = step_from(fa), b = step_from(fb);
  const int64_t cc = step_from(s2 * 65536.0 * dz), d = step_from(65536.0 * c2 * dz);
  // Half the width in 16.16, with an odd width rounded down: 5 gives 4 x 32768, which is 2.0
  // pixels. p goes with both u steps and q with both v steps. At angle 0 and zoom 1 the steps are
  // a = 0, b = 65536, c = 65536, d = 0, so screen pixel (x, y) reads column width / 2 + y - p and
  // row height / 2 + x - q. The products need 128 bits because a clamped step of 2^62 times a
  // 32-bit position overflows 64.
  const __int128 us = __int128{src->width & ~1} * 32768 - __int128{p} * a - __int128{p} * cc;
  const __int128 vs = __int128{src->height & ~1} * 32768 - __int128{q} * b - __int128{q} * d;
  w.u0 = mod_period(us, w.pu);
  w.v0 = mod_period(vs, w.pv);
  // Reduced only after the start point was computed from the full steps. Adding or removing whole
  // periods leaves the picture position unchanged, and wrap_add depends on steps in this range.
  w.a = mod_period(a, w.pu);
  w.b = mod_period(b, w.pv);
  w.c = mod_period(cc, w.pu);
  w.d = mod_period(d, w.pv);
  return true;
}

// Both operands lie in 0..period - 1, so one subtraction brings the sum back.
inline int64_t wrap_add(int64_t v, int64_t step, int64_t period) {
  v += step;
  return v >= period ? v - period : v;
}

// The vector paths' row ends: the coordinates of a row's first `lanes` columns, one step
// apart, and the columns after the last whole vector, walked one at a time from (u, v).
inline void seed_lanes(int32_t* us, int32_t* vs, int lanes, int64_t u, int64_t v, const walk& w) {
  for (int k = 0; k < lanes; ++k) {
    // The narrowing loses nothing only while the periods fit 32 bits, so the vector paths must
    // keep to the size limit tested in pe_rotozoom_tiled.
    us[k] = static_cast<int32_t>(u);
    vs[k] = static_cast<int32_t>(v);
    u = wrap_add(u, w.a, w.pu);
    v = wrap_add(v, w.b, w.pv);
  }
}
inline void walk_tail(uint32_t* out, int32_t x, int32_t W, int64_t u, int64_t v, const walk& w) {
  for (; x < W; ++x) {
    out[x] = w.pix[(v >> 16) * w.tw + (u >> 16)];
    u = wrap_add(u, w.a, w.pu);
    v = wrap_add(v, w.b, w.pv);
  }
}
}  // namespace

void pe_rotozoom_tiled_ref(uint32_t* dst, const image* src, int32_t p, int32_t q, float angle,
                           float zoom) {
  walk w;
  if (!dst || !walk_setup(w, src, p, q, angle, zoom)) return;
  const int32_t W = screen_width, H = screen_height;
  // ur and vr hold the position of column 0 and move by c and d once a row; u and v start from
  // them and are used up along the row.
  int64_t ur = w.u0, vr = w.v0;
  for (int32_t y = 0; y < H; ++y) {
    int64_t u = ur, v = vr;
    uint32_t* out = dst + static_cast<int64_t>(y) * W;
    for (int32_t x = 0; x < W; ++x) {
      // The shifts drop the 16 fraction bits, leaving a column in 0..width - 1 and a row in
      // 0..height - 1, so the index stays inside the picture.
      out[x] = w.pix[(v >> 16) * w.tw + (u >> 16)];
      u = wrap_add(u, w.a, w.pu);
      v = wrap_add(v, w.b, w.pv);
    }
    ur = wrap_add(ur, w.c, w.pu);
    vr = wrap_add(vr, w.d, w.pv);
  }
}

// Pictures up to 16383 pixels each way: coordinates fit 32-bit lanes with room for one step, and
// column + row x width comes from one 16-bit multiply-add. Eight pixels a pass, two vectors of
// four lanes, each lane wrapping by one conditional subtraction.
static void rotozoom_sse2(uint32_t* dst, const walk& w) {
  const int32_t W = screen_width, H = screen_height;
  const int64_t pu = w.pu, pv = w.pv;
  // Each lane jumps eight columns per pass. The product is reduced again, since one conditional
  // subtraction can undo no more than one period.
  const int64_t a8 = mod_period(__int128{w.a} * 8, pu), b8 = mod_period(__int128{w.b} * 8, pv);
  const __m128i step_u = _mm_set1_epi32(static_cast<int32_t>(a8));
  const __m128i step_v = _mm_set1_epi32(static_cast<int32_t>(b8));
  const __m128i per_u = _mm_set1_epi32(static_cast<int32_t>(pu));
  const __m128i per_v = _mm_set1_epi32(static_cast<int32_t>(pv));
  // SSE2 has a signed greater-than but no greater-or-equal for these lanes, so u >= pu is tested
  // as u > pu - 1.
  const __m128i last_u = _mm_set1_epi32(static_cast<int32_t>(pu - 1));
  const __m128i last_v = _mm_set1_epi32(static_cast<int32_t>(pv - 1));
  // The low half of each lane holds 1 and the high half the width, matching the column and row
  // halves packed below. With a width of 640, column 5 and row 2 give 5 x 1 + 2 x 640 = 1285. The
  // multiply treats the halves as signed, so width and row must stay below 32768.
  const __m128i mul = _mm_set1_epi32(static_cast<int32_t>(w.tw << 16 | 1));
  const uint32_t* pix = w.pix;
  int64_t ur = w.u0, vr = w.v0;
  for (int32_t y = 0; y < H; ++y) {
    alignas(16) int32_t us[8], vs[8];
    seed_lanes(us, vs, 8, ur, vr, w);
    __m128i u0 = _mm_load_si128(reinterpret_cast<const __m128i*>(us));
    __m128i u1 = _mm_load_si128(reinterpret_cast<const __m128i*>(us + 4));
    __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(vs));
    __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(vs + 4));
    uint32_t* out = dst + static_cast<int64_t>(y) * W;
    int32_t x = 0;
    for (; x + 8 <= W; x += 8) {
      // Column in the low 16 bits, row in the high 16. Shifting v right and then left clears its
      // fraction, which would otherwise run into the column bits.
      const __m128i p0 = _mm_or_si128(_mm_srli_epi32(u0, 16), _mm_slli_epi32(_mm_srli_epi32(v0, 16), 16));
      const __m128i p1 = _mm_or_si128(_mm_srli_epi32(u1, 16), _mm_slli_epi32(_mm_srli_epi32(v1, 16), 16));
      const __m128i i0 = _mm_madd_epi16(p0, mul), i1 = _mm_madd_epi16(p1, mul);
      // One 64-bit move carries two indices: the low half is the earlier pixel, the high half the
      // next. The unpack brings a vector's upper pair down for the second move.
      const uint64_t q0 = static_cast<uint64_t>(_mm_cvtsi128_si64(i0));
      const uint64_t q1 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i0, i0)));
      const uint64_t q2 = static_cast<uint64_t>(_mm_cvtsi128_si64(i1));
      const uint64_t q3 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i1, i1)));
      out[x] = pix[static_cast<uint32_t>(q0)];
      out[x + 1] = pix[q0 >> 32];
      out[x + 2] = pix[static_cast<uint32_t>(q1)];
      out[x + 3] = pix[q1 >> 32];
      out[x + 4] = pix[static_cast<uint32_t>(q2)];
      out[x + 5] = pix[q2 >> 32];
      out[x + 6] = pix[static_cast<uint32_t>(q3)];
      out[x + 7] = pix[q3 >> 32];
      u0 = _mm_add_epi32(u0, step_u);
      u1 = _mm_add_epi32(u1, step_u);
      v0 = _mm_add_epi32(v0, step_v);
      v1 = _mm_add_epi32(v1, step_v);
      // The comparison yields all ones or all zeros per lane, so the AND subtracts either a full
      // period or nothing, without a branch.
      u0 = _mm_sub_epi32(u0, _mm_and_si128(_mm_cmpgt_epi32(u0, last_u), per_u));
      u1 = _mm_sub_epi32(u1, _mm_and_si128(_mm_cmpgt_epi32(u1, last_u), per_u));
      v0 = _mm_sub_epi32(v0, _mm_and_si128(_mm_cmpgt_epi32(v0, last_v), per_v));
      v1 = _mm_sub_epi32(v1, _mm_and_si128(_mm_cmpgt_epi32(v1, last_v), per_v));
    }
    // Both vectors have advanced past the last whole pass, so lane 0 of the first one stands
    // exactly at column x and the tail goes on from there. On rows narrower than eight pixels this
    // is still the seeded start.
    if (x < W) {
      _mm_store_si128(reinterpret_cast<__m128i*>(us), u0);
      _mm_store_si128(reinterpret_cast<__m128i*>(vs), v0);
      walk_tail(out, x, W, us[0], vs[0], w);
    }
    ur = wrap_add(ur, w.c, pu);
    vr = wrap_add(vr, w.d, pv);
  }
}

// The same walk with eight lanes a vector and the picture read by gathers, for processors that
// have them (chosen once at run time).
__attribute__((target("avx2"))) static void rotozoom_avx2(uint32_t* dst, const walk& w) {
  const int32_t W = screen_width, H = screen_height;
  const int64_t pu = w.pu, pv = w.pv;
  // Two vectors of eight lanes cover sixteen columns a pass, so each lane jumps sixteen steps.
  const int64_t a16 = mod_period(__int128{w.a} * 16, pu), b16 = mod_period(__int128{w.b} * 16, pv);
  const __m256i step_u = _mm256_set1_epi32(static_cast<int32_t>(a16));
  const __m256i step_v = _mm256_set1_epi32(static_cast<int32_t>(b16));
  const __m256i per_u = _mm256_set1_epi32(static_cast<int32_t>(pu));
  const __m256i per_v = _mm256_set1_epi32(static_cast<int32_t>(pv));
  const __m256i last_u = _mm256_set1_epi32(static_cast<int32_t>(pu - 1));
  const __m256i last_v = _mm256_set1_epi32(static_cast<int32_t>(pv - 1));
  const __m256i mul = _mm256_set1_epi32(static_cast<int32_t>(w.tw << 16 | 1));
  const int* pix = reinterpret_cast<const int*>(w.pix);
  int64_t ur = w.u0, vr = w.v0;
  for (int32_t y = 0; y < H; ++y) {
    alignas(32) int32_t us[16], vs[16];
    seed_lanes(us, vs, 16, ur, vr, w);
    __m256i u0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(us));
    __m256i u1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(us + 8));
    __m256i v0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(vs));
    __m256i v1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(vs + 8));
    uint32_t* out = dst + static_cast<int64_t>(y) * W;
    int32_t x = 0;
    for (; x + 16 <= W; x += 16) {
      const __m256i p0 = _mm256_or_si256(_mm256_srli_epi32(u0, 16),
                                         _mm256_slli_epi32(_mm256_srli_epi32(v0, 16), 16));
      const __m256i p1 = _mm256_or_si256(_mm256_srli_epi32(u1, 16),
                                         _mm256_slli_epi32(_mm256_srli_epi32(v1, 16), 16));
      // The gather scales each index by 4 bytes and puts the pixel of lane k in lane k, so the
      // columns stay in order without any shuffling.
      const __m256i g0 = _mm256_i32gather_epi32(pix, _mm256_madd_epi16(p0, mul), 4);
      const __m256i g1 = _mm256_i32gather_epi32(pix, _mm256_madd_epi16(p1, mul), 4);
      // Unaligned stores, because a row of dst may start at any pixel address; only the local
      // arrays are known to be aligned.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), g0);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), g1);
      u0 = _mm256_add_epi32(u0, step_u);
      u1 = _mm256_add_epi32(u1, step_u);
      v0 = _mm256_add_epi32(v0, step_v);
      v1 = _mm256_add_epi32(v1, step_v);
      u0 = _mm256_sub_epi32(u0, _mm256_and_si256(_mm256_cmpgt_epi32(u0, last_u), per_u));
      u1 = _mm256_sub_epi32(u1, _mm256_and_si256(_mm256_cmpgt_epi32(u1, last_u), per_u));
      v0 = _mm256_sub_epi32(v0, _mm256_and_si256(_mm256_cmpgt_epi32(v0, last_v), per_v));
      v1 = _mm256_sub_epi32(v1, _mm256_and_si256(_mm256_cmpgt_epi32(v1, last_v), per_v));
    }
    if (x < W) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(us), u0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(vs), v0);
      walk_tail(out, x, W, us[0], vs[0], w);
    }
    ur = wrap_add(ur, w.c, pu);
    vr = wrap_add(vr, w.d, pv);
  }
}

// Clearing it forces the SSE2 path. Setting it on a processor without AVX2 has no effect, because
// the call tests the processor again.
bool pe_rotozoom_avx2 = __builtin_cpu_supports("avx2");

// Four independent coordinate chains per row (columns x, x+1, x+2, x+3 advanced by four steps
// at a time), so the wrap of one pixel does not wait on the one before it.
void pe_rotozoom_tiled(uint32_t* dst, const image* src, int32_t p, int32_t q, float angle,
                       float zoom) {
  walk w;
  if (!dst || !walk_setup(w, src, p, q, angle, zoom)) return;
  // The largest period here is 16383 x 65536 = 1073676288, just under 2^30, so a coordinate plus a
  // step stays below 2^31 and the signed 32-bit comparisons hold. Raising the limit would break
  // the wrap in both vector paths.
  if (src->width <= 16383 && src->height <= 16383) {
    if (pe_rotozoom_avx2 && __builtin_cpu_supports("avx2"))
      rotozoom_avx2(dst, w);
    else
      rotozoom_sse2(dst, w);
    return;
  }
  const int32_t W = screen_width, H = screen_height;
  const int64_t pu = w.pu, pv = w.pv, tw = w.tw;
  const int64_t a4 = mod_period(__int128{w.a} * 4, pu), b4 = mod_period(__int128{w.b} * 4, pv);
  const uint32_t* pix = w.pix;
  int64_t ur = w.u0, vr = w.v0;
  for (int32_t y = 0; y < H; ++y) {
    int64_t u0 = ur, v0 = vr;
    // Chain k starts k columns into the row; from there all four advance by the same reduced
    // four-column step.
    int64_t u1 = wrap_add(u0, w.a, pu), v1 = wrap_add(v0, w.b, pv);
    int64_t u2 = wrap_add(u1, w.a, pu), v2 = wrap_add(v1, w.b, pv);
    int64_t u3 = wrap_add(u2, w.a, pu), v3 = wrap_add(v2, w.b, pv);
    uint32_t* out = dst + static_cast<int64_t>(y) * W;
    int32_t x = 0;
    for (; x + 4 <= W; x += 4) {
      out[x] = pix[(v0 >> 16) * tw + (u0 >> 16)];
      out[x + 1] = pix[(v1 >> 16) * tw + (u1 >> 16)];
      out[x + 2] = pix[(v2 >> 16) * tw + (u2 >> 16)];
      out[x + 3] = pix[(v3 >> 16) * tw + (u3 >> 16)];
      u0 = wrap_add(u0, a4, pu);
      u1 = wrap_add(u1, a4, pu);
      u2 = wrap_add(u2, a4, pu);
      u3 = wrap_add(u3, a4, pu);
      v0 = wrap_add(v0, b4, pv);
      v1 = wrap_add(v1, b4, pv);
      v2 = wrap_add(v2, b4, pv);
      v3 = wrap_add(v3, b4, pv);
    }
    // After the last group of four, chain 0 stands at column x, so it finishes the row alone, now
    // by single-column steps.
    for (; x < W; ++x) {
      out[x] = pix[(v0 >> 16) * tw + (u0 >> 16)];
      u0 = wrap_add(u0, w.a, pu);
      v0 = wrap_add(v0, w.b, pv);
    }
    ur = wrap_add(ur, w.c, pu);
    vr = wrap_add(vr, w.d, pv);
  }
}

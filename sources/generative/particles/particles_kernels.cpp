#include "sources/generative/particles/particles_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>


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
#define PK_INLINE inline __attribute__((always_inline))

PK_INLINE v4d splat(double v) { return v4d{v, v, v, v}; }
// Rounded to float and back: the plain code's float variables.
// (Built lane by lane: gcc makes the one widening of four floats of it, where the converting
// builtin takes two halves.)
PK_INLINE v4d f32(v4d x) {
  const v4f y = __builtin_convertvector(x, v4f);
  return v4d{y[0], y[1], y[2], y[3]};
}
PK_INLINE v4d pick(v4l m, v4d a, v4d b) { return (v4d)((m & (v4l)a) | (~m & (v4l)b)); }
PK_INLINE v4d magnitude(v4d x) {
  const int64_t low63 = INT64_MAX;
  return (v4d)((v4l)x & v4l{low63, low63, low63, low63});
}

// sin and cos: x less the nearest multiple k of pi/2 (pi/2 in a 33-bit head, whose product
// with k < 2^20 is exact, and a tail), the series to the 17th / 18th power on |r| <= pi/4,
// and k's quadrant. Error: a few units in the last place of 1, far inside the 2^-48 the
// decisions below allow.
PK_INLINE void sincos4(v4d x, v4d& s, v4d& c) {
  const v4d big = splat(0x1.8p52);  // adding and taking it away rounds to a whole number
  const v4d k = (x * splat(0.6366197723675814) + big) - big;
  const v4d r = (x - k * splat(0x1.921fb544p+0)) - k * splat(0x1.0b4611a626331p-34);
  const v4d z = r * r;
  // The series' coefficients, highest power first (a - b and a + -b round alike).
  static constexpr double sin_c[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                                     -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
  static constexpr double cos_c[] = {1.0 / 6402373705728000.0, -1.0 / 20922789888000.0, 1.0 / 87178291200.0,
                                     -1.0 / 479001600.0, 1.0 / 3628800.0, -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5};
  v4d ps = splat(sin_c[0]), pc = splat(cos_c[0]);
  for (size_t i = 1; i < sizeof sin_c / sizeof sin_c[0]; ++i) ps = ps * z + splat(sin_c[i]);
  for (size_t i = 1; i < sizeof cos_c / sizeof cos_c[0]; ++i) pc = pc * z + splat(cos_c[i]);
  const v4d sr = r + (r * z) * ps;
  const v4d cr = splat(1.0) - z * pc;
  // k modulo 4 as -2 .. 2.
  const v4d q = k - splat(4.0) * (((k * splat(0.25)) + big) - big);
  const v4l odd = (q == splat(1.0)) | (q == splat(-1.0));
  const v4l half = (q == splat(2.0)) | (q == splat(-2.0));
  const int64_t sign = INT64_MIN;
  const v4l signs = v4l{sign, sign, sign, sign};
  s = (v4d)((v4l)pick(odd, cr, sr) ^ (signs & (half | (q == splat(-1.0)))));
  c = (v4d)((v4l)pick(odd, sr, cr) ^ (signs & (half | (q == splat(1.0)))));
}

// float(a + b s), s within 2^-48 of the library's value: the float the short s gives, and in
// `unsure` the lanes where the library's s could round to another float. The sums of both
// differ by less than |b| 2^-46 + |r| 2^-50; the margin allows four times that.
PK_INLINE v4d add_product(v4d a, v4d b, v4d s, v4l& unsure) {
  const v4d r = a + b * s;
  const v4d d = magnitude(b) * splat(0x1p-44) + magnitude(r) * splat(0x1p-48) + splat(0x1p-1000);
  unsure |= f32(r - d) != f32(r + d);
  return f32(r);
}

// float(r) where r is within d of the library's sum, flagging the lanes where the interval
// holds two floats (or both zeros: their signs could differ).
PK_INLINE v4d sure_f32(v4d r, v4d d, v4l& unsure) {
  const v4f lo = __builtin_convertvector(r - d, v4f), hi = __builtin_convertvector(r + d, v4f);
  using v4i = int32_t __attribute__((vector_size(16)));
  const v4i ne = (v4i)lo != (v4i)hi;
  unsure |= v4l{ne[0], ne[1], ne[2], ne[3]};
  return f32(r);
}

// The moving values of a block of pieces, one array per value, widened to double (each holds
// a float), and the per-piece constants.
constexpr int32_t kBlock = 64;
enum { X, Y, Z, VX, VY, VZ, AX, AY, AZ, AGE, ANGLE_A, ANGLE_B, MOVING };
enum { PULL_A, PULL_B, DA, DB, DAGE, FIXED };
struct block {
  v4d v[MOVING][kBlock / 4];
  v4d k[FIXED][kBlock / 4];
};

float* field(particles_piece& q, int f) {
  float* const at[MOVING] = {&q.x, &q.y, &q.z, &q.vx, &q.vy, &q.vz, &q.ax, &q.ay, &q.az,
                             &q.age, &q.angle_a, &q.angle_b};
  return at[f];
}

// The AVX2 clone without the clones' -O3: gcc 12's -O3 with AVX drops the float rounding of
// a double stored into a lane (the rates came out unrounded).
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define PK_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PK_CLONES
#endif

// Every step of the block's n pieces (n a multiple of 4), four at a time: the groups of one
// step are independent, so their long sine chains overlap.
PK_CLONES void steps_block(block& b, int32_t n, particles_piece* const* p, int32_t steps, int32_t elapsed) {
  const v4d limit = splat(particles_fast_angle);
  for (int32_t s = 0; s < steps; ++s) {
    for (int32_t g = 0; g < n / 4; ++g) {
      v4d m[MOVING];
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) m[f] = b.v[f][g];
      const v4d pull_a = b.k[PULL_A][g], pull_b = b.k[PULL_B][g];
      const v4d da = b.k[DA][g], db = b.k[DB][g], dage = b.k[DAGE][g];
      v4l unsure = ~((magnitude(m[ANGLE_A]) <= limit) & (magnitude(m[ANGLE_B]) <= limit));
      v4d sa, ca, sb, cb;
      sincos4(m[ANGLE_A], sa, ca);
      sincos4(m[ANGLE_B], sb, cb);
      v4d o[MOVING];
      const v4d vx1 = f32(m[VX] + m[AX]), vy1 = f32(m[VY] + m[AY]);
      o[VZ] = f32(m[VZ] + m[AZ]);
      o[AX] = f32(m[AX] * splat(0.9)), o[AY] = f32(m[AY] * splat(0.9)), o[AZ] = f32(m[AZ] * splat(0.9));
      v4d vx = f32(vx1 * splat(0.9997));
      vx = add_product(vx, pull_a, sa, unsure);
      o[VX] = add_product(vx, pull_b, sb, unsure);
      v4d vy = f32(vy1 + splat(0.05) / (splat(1.0) + m[AGE]));
      vy = add_product(vy, pull_a, ca, unsure);
      o[VY] = add_product(vy, pull_b, cb, unsure);
      o[AGE] = f32(m[AGE] + dage);
      o[ANGLE_A] = f32(m[ANGLE_A] + da);
      o[ANGLE_B] = f32(m[ANGLE_B] + db);
      o[X] = f32(m[X] + splat(0.05) * o[VX]);
      o[Y] = f32(m[Y] + splat(0.05) * o[VY]);
      o[Z] = f32(m[Z] + splat(0.05) * o[VZ]);
      if (unsure[0] | unsure[1] | unsure[2] | unsure[3]) {
        for (int l = 0; l < 4; ++l) {
          if (!unsure[l]) continue;
          // This piece's step the plain way, from its values before it.
          particles_piece t = *p[4 * g + l];
          for (int f = 0; f < MOVING; ++f) *field(t, f) = static_cast<float>(m[f][l]);
          particles_steps_ref(&t, 1, elapsed);
          for (int f = 0; f < MOVING; ++f) o[f][l] = *field(t, f);
        }
      }
#pragma GCC unroll 16
      for (int f = 0; f < MOVING; ++f) b.v[f][g] = o[f];
    }
  }
}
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

void particles_steps(particles_piece* pieces, const int32_t* index, int32_t n, int32_t steps,
                     int32_t elapsed) {
  if (steps <= 0) return;
  block b;
  particles_piece* p[kBlock];
  int32_t i = 0;
  for (; i + 4 <= n;) {
    const int32_t m = n - i >= kBlock ? kBlock : (n - i) & ~3;
    for (int32_t j = 0; j < m; ++j) {
      particles_piece& q = pieces[index[i + j]];
      p[j] = &q;
      for (int f = 0; f < MOVING; ++f) b.v[f][j / 4][j % 4] = *field(q, f);
      b.k[PULL_A][j / 4][j % 4] = q.pull_a, b.k[PULL_B][j / 4][j % 4] = q.pull_b;
    }
    // The rates outside the clone, as the plain step has them.
    for (int32_t g = 0; g < m / 4; ++g) rates4(p + 4 * g, elapsed, b.k[DA][g], b.k[DB][g], b.k[DAGE][g]);
    steps_block(b, m, p, steps, elapsed);
    for (int32_t j = 0; j < m; ++j)
      for (int f = 0; f < MOVING; ++f) *field(*p[j], f) = static_cast<float>(b.v[f][j / 4][j % 4]);
    i += m;
  }
  for (; i < n; ++i) particles_steps_ref(&pieces[index[i]], steps, elapsed);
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

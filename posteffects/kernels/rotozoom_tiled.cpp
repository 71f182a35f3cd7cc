#include "posteffects/kernels/rotozoom_tiled.h"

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
  return static_cast<int64_t>(v);
}

int64_t mod_period(__int128 v, int64_t period) {
  __int128 r = v % period;
  if (r < 0) r += period;
  return static_cast<int64_t>(r);
}

struct walk {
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
  w.pix = reinterpret_cast<const uint32_t*>(src->pixels);
  const float s = std::sin(angle), c = std::cos(angle);
  const float fa = s * 65536.0f * zoom, fb = 65536.0f * c * zoom;
  const double ang2 = static_cast<double>(angle) + 1.5707963265;
  const double s2 = std::sin(ang2), c2 = std::cos(ang2);
  const double dz = zoom;
  const int64_t a = step_from(fa), b = step_from(fb);
  const int64_t cc = step_from(s2 * 65536.0 * dz), d = step_from(65536.0 * c2 * dz);
  const __int128 us = __int128{src->width & ~1} * 32768 - __int128{p} * a - __int128{p} * cc;
  const __int128 vs = __int128{src->height & ~1} * 32768 - __int128{q} * b - __int128{q} * d;
  w.u0 = mod_period(us, w.pu);
  w.v0 = mod_period(vs, w.pv);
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
}  // namespace

void pe_rotozoom_tiled_ref(uint32_t* dst, const image* src, int32_t p, int32_t q, float angle,
                           float zoom) {
  walk w;
  if (!dst || !walk_setup(w, src, p, q, angle, zoom)) return;
  const int32_t W = screen_width, H = screen_height;
  int64_t ur = w.u0, vr = w.v0;
  for (int32_t y = 0; y < H; ++y) {
    int64_t u = ur, v = vr;
    uint32_t* out = dst + static_cast<int64_t>(y) * W;
    for (int32_t x = 0; x < W; ++x) {
      out[x] = w.pix[(v >> 16) * w.tw + (u >> 16)];
      u = wrap_add(u, w.a, w.pu);
      v = wrap_add(v, w.b, w.pv);
    }
    ur = wrap_add(ur, w.c, w.pu);
    vr = wrap_add(vr, w.d, w.pv);
  }
}

// Four independent coordinate chains per row (columns x, x+1, x+2, x+3 advanced by four steps
// at a time), so the wrap of one pixel does not wait on the one before it.
void pe_rotozoom_tiled(uint32_t* dst, const image* src, int32_t p, int32_t q, float angle,
                       float zoom) {
  walk w;
  if (!dst || !walk_setup(w, src, p, q, angle, zoom)) return;
  const int32_t W = screen_width, H = screen_height;
  const int64_t pu = w.pu, pv = w.pv, tw = w.tw;
  const int64_t a4 = mod_period(__int128{w.a} * 4, pu), b4 = mod_period(__int128{w.b} * 4, pv);
  const uint32_t* pix = w.pix;
  int64_t ur = w.u0, vr = w.v0;
  for (int32_t y = 0; y < H; ++y) {
    int64_t u0 = ur, v0 = vr;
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
    for (; x < W; ++x) {
      out[x] = pix[(v0 >> 16) * tw + (u0 >> 16)];
      u0 = wrap_add(u0, w.a, pu);
      v0 = wrap_add(v0, w.b, pv);
    }
    ur = wrap_add(ur, w.c, pu);
    vr = wrap_add(vr, w.d, pv);
  }
}

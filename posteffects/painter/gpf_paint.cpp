#include "posteffects/painter/gpf_paint.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/raster.h"
#include "gfx/rings.h"
#include "gfx/trifill.h"

namespace {
struct blend {
  int32_t tol;
  int32_t c0, c1, c2;
  int32_t count = 0, samples = 0;
  void sample(uint32_t px) {
    const int32_t b0 = px & 255, b1 = (px >> 8) & 255, b2 = (px >> 16) & 255;
    ++samples;
    if (std::abs(b0 - c0) > tol || std::abs(b1 - c1) > tol || std::abs(b2 - c2) > tol) return;
    ++count;
    c0 = (c0 + b0) >> 1;
    c1 = (c1 + b1) >> 1;
    c2 = (c2 + b2) >> 1;
  }
  int32_t finish(int32_t percent, uint8_t* c) const {
    if (count < samples * percent / 100) return 0;
    c[0] = static_cast<uint8_t>(c0);
    c[1] = static_cast<uint8_t>(c1);
    c[2] = static_cast<uint8_t>(c2);
    return 1;
  }
};

// Samples lie between in-frame points; the clamp only guards against rounding at the border.
uint32_t pixel_at(const uint32_t* src, int32_t x, int32_t y) {
  const int32_t W = screen_width, H = screen_height;
  x = x < 0 ? 0 : (x >= W ? W - 1 : x);
  y = y < 0 ? 0 : (y >= H ? H - 1 : y);
  return src[static_cast<int64_t>(y) * W + x];
}

// 0, 0.05, ... 0.95 as the single-precision steps reach them: twenty values.
template <typename F>
void for_each_u(F&& f) {
  for (float u = 0.0f; u <= 1.0f; u = static_cast<float>(static_cast<double>(u) + 0.05)) f(u);
}

// The sines and cosines of the sweeps' angles. A sweep's angles follow from its random start
// (0 .. spread - 1) and the call's start angle and arc alone, so they are kept per start, each
// computed once, for as long as calls keep those three values. One store a thread (rows paint
// on several), sized on the first call for every sweep those values allow, so later calls
// allocate nothing whichever starts they draw.
using sine_cosine = std::pair<double, double>;
struct sweep_cache {
  int32_t spread = -1, start_angle = 0, arc_length = 0;  // the values the sweeps were made for
  std::vector<sine_cosine> angles;  // the made sweeps, one after another
  std::vector<int32_t> first;       // per start: where its sweep begins in `angles`, -1 not made
  std::vector<int32_t> count;       // per start: its number of angles

  // steps: the most angles one sweep visits.
  void keep_for(int32_t n, int32_t angle, int32_t arc, size_t steps) {
    if (n == spread && angle == start_angle && arc == arc_length) return;
    spread = n;
    start_angle = angle;
    arc_length = arc;
    angles.clear();
    angles.reserve(steps * static_cast<size_t>(n));
    first.assign(static_cast<size_t>(n), -1);
    count.assign(static_cast<size_t>(n), 0);
  }
};

struct sweep {
  const sine_cosine* at;
  int32_t n;
  const sine_cosine* begin() const { return at; }
  const sine_cosine* end() const { return at + n; }
};

struct search {
  const uint32_t* src;
  sweep_cache* sweeps;  // one sweep per start, made on first use; null: computed as it goes
  uint32_t start;  // the start pixel every found point is compared with
  int32_t tol;
  int32_t r_in, r_out, spread;
  float a_s;
  double arc;

  bool similar(uint32_t px) const {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(static_cast<int32_t>((px >> s) & 255) - static_cast<int32_t>((start >> s) & 255)) > tol)
        return false;
    return true;
  }

  // The nearest ring holding a similar pixel wins; each ring's sweep begins at a fresh random
  // angle and ends at the arc's end or where it leaves the frame.
  bool find(int32_t cx, int32_t cy, int32_t& fx, int32_t& fy) const {
    const int32_t W = screen_width, H = screen_height;
    for (int64_t r = r_in; r <= r_out; ++r) {
      const int32_t t = eng_rand() % spread;
      if (sweeps) {
        for (const auto& [sn, cs] : sweep_of(t)) {
          const int32_t got = probe(sn, cs, r, cx, cy, W, H);
          if (got < 0) break;
          if (got > 0) return found(sn, cs, r, cx, cy, fx, fy);
        }
        continue;
      }
      float a = static_cast<float>(t * 6.283185306 / 360 + a_s);
      const float a_end = static_cast<float>(arc + a);
      if (!(a_end > a)) continue;
      while (true) {
        const double sn = std::sin(static_cast<double>(a)), cs = std::cos(static_cast<double>(a));
        const int32_t got = probe(sn, cs, r, cx, cy, W, H);
        if (got < 0) break;
        if (got > 0) return found(sn, cs, r, cx, cy, fx, fy);
        const float next = static_cast<float>(a + 0.031415926);
        if (!(next > a)) break;  // an angle so large that the step no longer moves it
        a = next;
        if (!(a < a_end)) break;
      }
    }
    return false;
  }

  // -1 the position left the frame, 1 a similar pixel, 0 go on.
  int32_t probe(double sn, double cs, int64_t r, int32_t cx, int32_t cy, int32_t W, int32_t H) const {
    const double xd = sn * static_cast<double>(r) + cx;
    const double yd = cs * static_cast<double>(r) + cy;
    if (!(xd > -1.0) || !(yd > -1.0) || !(xd < W) || !(yd < H)) return -1;
    return similar(src[static_cast<int64_t>(static_cast<int32_t>(yd)) * W + static_cast<int32_t>(xd)]) ? 1 : 0;
  }

  static bool found(double sn, double cs, int64_t r, int32_t cx, int32_t cy, int32_t& fx, int32_t& fy) {
    fx = static_cast<int32_t>(sn * static_cast<double>(r) + cx);
    fy = static_cast<int32_t>(cs * static_cast<double>(r) + cy);
    return true;
  }

  // The angles a sweep from start t visits, in order, appended to out: from the start to the
  // arc's end in single-precision steps, stopping where a step no longer moves the angle.
  void angles_of(int32_t t, std::vector<sine_cosine>* out) const {
    float a = static_cast<float>(t * 6.283185306 / 360 + a_s);
    const float a_end = static_cast<float>(arc + a);
    if (!(a_end > a)) return;
    while (true) {
      out->emplace_back(std::sin(static_cast<double>(a)), std::cos(static_cast<double>(a)));
      const float next = static_cast<float>(a + 0.031415926);
      if (!(next > a)) break;  // an angle so large that the step no longer moves it
      a = next;
      if (!(a < a_end)) break;
    }
  }

  sweep sweep_of(int32_t t) const {
    const size_t i = static_cast<size_t>(t);
    if (sweeps->first[i] < 0) {
      const size_t at = sweeps->angles.size();
      angles_of(t, &sweeps->angles);
      sweeps->first[i] = static_cast<int32_t>(at);
      sweeps->count[i] = static_cast<int32_t>(sweeps->angles.size() - at);
    }
    return {sweeps->angles.data() + sweeps->first[i], sweeps->count[i]};
  }
};

face corners(vertex* v, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  v[0] = vertex{};
  v[1] = vertex{};
  v[2] = vertex{};
  v[0].sx = x0;
  v[0].sy = y0;
  v[1].sx = x1;
  v[1].sy = y1;
  v[2].sx = x2;
  v[2].sy = y2;
  face f{};
  f.a = &v[0];
  f.b = &v[1];
  f.c = &v[2];
  return f;
}
}  // namespace

int32_t pe_gpf_line_test(int32_t tolerance, int32_t percent, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, uint8_t* c, const uint32_t* src) {
  blend b{tolerance, c[0], c[1], c[2]};
  for_each_u([&](float u) {
    const double du = u;
    b.sample(pixel_at(src, static_cast<int32_t>(x0 + du * (x1 - x0)),
                      static_cast<int32_t>(y0 + du * (y1 - y0))));
  });
  return b.finish(percent, c);
}

int32_t pe_gpf_triangle_test(int32_t tolerance, int32_t percent, int32_t x0, int32_t y0,
                             int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t* c,
                             const uint32_t* src) {
  blend b{tolerance, c[0], c[1], c[2]};
  const float px = static_cast<float>(x0), py = static_cast<float>(y0);
  for_each_u([&](float u) {
    const float ax = px + u * static_cast<float>(x1 - x0), ay = py + u * static_cast<float>(y1 - y0);
    const float bx = px + u * static_cast<float>(x2 - x0), by = py + u * static_cast<float>(y2 - y0);
    for_each_u([&](float v) {
      b.sample(pixel_at(src, static_cast<int32_t>(ax + v * (bx - ax)),
                        static_cast<int32_t>(ay + v * (by - ay))));
    });
  });
  return b.finish(percent, c);
}

void pe_gpf_paint(uint32_t* dst, int32_t slot, const uint32_t* src, int32_t strokes,
                  int32_t segments, int32_t kind, int32_t opacity, int32_t fill,
                  int32_t inner_radius, int32_t outer_radius, int32_t start_angle,
                  int32_t angle_spread, int32_t arc_length, int32_t tolerance, int32_t,
                  int32_t distance_fade, pe_stroke_fn recorder) {
  if (strokes < 1) return;
  const int32_t W = screen_width, H = screen_height;
  if (!dst || !src || W < 1 || H < 1) return;
  const int32_t q = static_cast<int32_t>((static_cast<int64_t>(100) - distance_fade) * opacity / 255);
  const float o2f = static_cast<float>(q) + static_cast<float>(opacity) * static_cast<float>(distance_fade);
  const int32_t o2 = std::fabs(o2f) < 2147483647.0f ? static_cast<int32_t>(o2f) : 0;
  search s{};
  s.src = src;
  s.tol = tolerance;
  s.r_in = inner_radius;
  s.r_out = outer_radius;
  s.spread = angle_spread > 0 ? angle_spread : 1;
  s.a_s = static_cast<float>(start_angle * 6.283185306 / 360);
  s.arc = 2.0 * arc_length * 3.141592653 / 360;
  // Starts beyond a few thousand are not worth keeping: those sweeps are computed each time.
  // Kept while the starts and the arc's steps stay small (about 4 MB at most); a longer arc or
  // spread computes its angles as it goes.
  thread_local sweep_cache sweeps;
  const double steps = s.arc / 0.031415926 + 2;
  if (steps * s.spread <= 262144.0) {
    sweeps.keep_for(s.spread, start_angle, arc_length, steps > 1.0 ? static_cast<size_t>(steps) + 1 : 1);
    s.sweeps = &sweeps;
  }

  // Kinds 0 and 1 draw a new stroke for each rejected one; on a source where every test fails
  // that would never end, so a call makes at most four attempts per stroke.
  const int64_t max_attempts = int64_t{strokes} * 4;
  int32_t done = 0;
  for (int64_t attempt = 0; done < strokes && attempt < max_attempts; ++attempt) {
    const int32_t r1 = eng_rand(), r2 = eng_rand();
    const int32_t x0 = r1 % W, y0 = r2 % H;
    s.start = src[static_cast<int64_t>(y0) * W + x0];
    uint8_t c[3] = {static_cast<uint8_t>(s.start >> 16), static_cast<uint8_t>(s.start >> 8),
                    static_cast<uint8_t>(s.start)};
    if (inner_radius > outer_radius) {
      ++done;
      continue;
    }
    int32_t fx = 0, fy = 0;
    switch (kind) {
      case 4: {
        int32_t cx = x0, cy = y0;
        for (int32_t seg = 0; seg < segments && s.find(cx, cy, fx, fy); ++seg) {
          gfx_line_aa(dst, cx, cy, fx, fy, c, 255, 0);
          if (recorder) recorder(4, cx, cy, fx, fy, 0, 0, c, 255);
          cx = fx;
          cy = fy;
        }
        ++done;
        break;
      }
      case 1: {
        int32_t x1 = 0, y1 = 0;
        if (!s.find(x0, y0, x1, y1) || !s.find(x0, y0, fx, fy)) {
          ++done;
          break;
        }
        if (!pe_gpf_triangle_test(tolerance, 90, x0, y0, x1, y1, fx, fy, c, src)) break;
        ++done;
        if (fill) {
          vertex v[3];
          const face f = corners(v, x0, y0, fx, fy, x1, y1);
          gfx_fill_face(dst, slot, &f, c);
          if (recorder) recorder(1, x0, y0, fx, fy, x1, y1, c, 255);
        } else {
          gfx_line_aa(dst, x0, y0, fx, fy, c, o2, 0);
          gfx_line_aa(dst, fx, fy, x1, y1, c, o2, 0);
          gfx_line_aa(dst, x1, y1, x0, y0, c, o2, 0);
        }
        break;
      }
      case 0:
        if (!s.find(x0, y0, fx, fy)) {
          ++done;
          break;
        }
        if (!pe_gpf_line_test(tolerance, 75, x0, y0, fx, fy, c, src)) break;
        ++done;
        gfx_line_aa(dst, x0, y0, fx, fy, c, 255, 0);
        break;
      case 2:
        if (s.find(x0, y0, fx, fy)) gfx_rect_aa(dst, x0, y0, fx, fy, c, o2);
        ++done;
        break;
      case 3:
        if (s.find(x0, y0, fx, fy)) {
          const double dx = fx - x0 + 1.0, dy = fy - y0 + 1.0;
          gfx_ring_alpha(dst, (x0 + fx) / 2, (y0 + fy) / 2,
                         static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)), c, o2);
        }
        ++done;
        break;
      default:
        s.find(x0, y0, fx, fy);
        ++done;
        break;
    }
  }
}

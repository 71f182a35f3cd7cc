// The drovnik frame: turn, place and project the current scene, fill and sort the depth list
// (only this frame's entries), then paint the entries from the farthest to the nearest.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/bands.h"
#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/pe_kernels.h"
#include "gfx/raster.h"
#include "gfx/rings.h"
#include "gfx/trifill.h"
#include "glout/glout.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/xfade.h"
#include "sources/productions/drovnik/drovnik.h"
#include "sources/productions/drovnik/drovnik_pen.h"

int32_t drovnik_fill_toggle = 1;

namespace {
constexpr int32_t white = 255, grey = 128;

struct turn {
  float sa, ca, sb, cb, sc, cc;
};

turn turn_of(float a, float b, float c) {
  return {pe_sinf(a), pe_cosf(a), pe_sinf(b), pe_cosf(b), pe_sinf(c), pe_cosf(c)};
}

void apply(const turn& r, float x, float y, float z, float* ox, float* oy, float* oz) {
  const float x1 = x * r.ca - z * r.sa, z1 = x * r.sa + z * r.ca;
  const float z2 = z1 * r.cb - y * r.sb, y2 = y * r.cb + z1 * r.sb;
  *ox = x1 * r.cc + y2 * r.sc;
  *oy = y2 * r.cc - x1 * r.sc;
  *oz = z2;
}

float guard(float z) { return z == 0.0f ? 0.0001f : z; }

int32_t low8(double v) { return drovnik_to_int(v) & 255; }

// Level of a depth-shaded line; with no node in front the line is drawn at full level.
int32_t shade(double num, float depth_max) {
  if (!(depth_max > 0.0f)) return 255;
  return low8(255.0 - num / depth_max);
}

struct pt {
  float x, y, z;
};

pt projected(pt p, float focal) {
  gfx_project_point(&p.x, &p.y, &p.z, focal);
  return p;
}

int32_t ix(float v) { return drovnik_to_int(v); }

// A curve's sample points: at most 14 pieces at steps of 0.05.
constexpr int32_t curve_points_max = 288;
struct curve_points {
  float x[curve_points_max], y[curve_points_max], z[curve_points_max];
  int32_t n;
};

// The two point loops below are vectorised at -O3 (gcc's attribute; clang knows none).
#if defined(__clang__)
#define DROVNIK_O3
#else
#define DROVNIK_O3 __attribute__((optimize("O3")))
#endif

// The bezier of one piece for samples n0 .. n1 - 1 (t = n x step, u = t - q), as gfx_bezier2
// does it, lane by lane: the loop has no call and no dependence, so it goes in vector lanes.
DROVNIK_O3 void piece_points(curve_points& out, int32_t n0, int32_t n1, float step, int32_t q,
                             const float* p0, const float* p1, const float* p2) {
  const float qf = static_cast<float>(q);
  float* dst[3] = {out.x, out.y, out.z};
  for (int a = 0; a < 3; ++a) {
    const float c0 = p0[a], c1 = p1[a], c2 = p2[a];
    float* o = dst[a];
    for (int32_t n = n0; n < n1; ++n) {
      const float u = static_cast<float>(n) * step - qf;
      const float v = 1.0f - u;
      const double dv = v, du = u;
      const float mid = 2.0f * v * u * c1;
      o[n] = static_cast<float>((dv * dv * c0 + du * du * c2) + static_cast<double>(mid));
    }
  }
}

// The curve's control points (a path point, then the middle to the next, in turn; at most 15
// pieces) and its sample step, which the depth's mean sets; the piece count, 0 or less when the
// path is too short for a curve.
int32_t curve_controls(const drovnik_vec* path, int32_t count, drovnik_vec (&c)[31], float* step) {
  c[0] = path[0];
  int32_t m = 0;
  for (int32_t i = 1; i <= count - 2 && m < 15; ++i, ++m) {
    c[2 * m + 1] = path[i];
    c[2 * m + 2] = {(path[i].x + path[i + 1].x) * 0.5f, (path[i].y + path[i + 1].y) * 0.5f,
                    (path[i].z + path[i + 1].z) * 0.5f};
  }
  const int32_t k = 2 * m + 1;
  float sum = 0.0f;
  for (int32_t i = 0; i < k; ++i) sum += c[i].z;
  const float mean = sum / static_cast<float>(k + 1);
  *step = mean < 1000.0f ? 0.05f : (mean < 5000.0f ? 0.1f : 0.2f);
  return m - 1;
}

// The sample points drovnik_curve visits, in order.
void curve_sample(const drovnik_vec* path, int32_t count, curve_points& out) {
  out.n = 0;
  drovnik_vec c[31];
  float step;
  const int32_t pieces = curve_controls(path, count, c, &step);
  if (pieces <= 0) return;
  const int32_t samples = std::min(drovnik_to_int(std::ceil(pieces / step)), curve_points_max);
  // Samples run while t = n x step stays below the piece count; t >= 0, so its piece is
  // trunc(t) and floor(t) is that piece.
  int32_t n = 0, q = 0;
  while (n < samples) {
    const float t = static_cast<float>(n) * step;
    if (!(t < static_cast<float>(pieces))) break;
    q = ix(t);
    int32_t end = n + 1;
    while (end < samples) {
      const float te = static_cast<float>(end) * step;
      if (!(te < static_cast<float>(pieces)) || ix(te) != q) break;
      ++end;
    }
    const float p0[3] = {c[2 * q].x, c[2 * q].y, c[2 * q].z}, p1[3] = {c[2 * q + 1].x, c[2 * q + 1].y, c[2 * q + 1].z},
                p2[3] = {c[2 * q + 2].x, c[2 * q + 2].y, c[2 * q + 2].z};
    piece_points(out, n, end, step, q, p0, p1, p2);
    n = end;
  }
  out.n = n;
}

// The curve's segments through `seg`, as drovnik_curve.
template <class Seg>
void curve_each(const drovnik_vec* path, int32_t count, Seg&& seg) {
  thread_local curve_points pts;
  curve_sample(path, count, pts);
  for (int32_t n = 1; n < pts.n; ++n)
    if (pts.z[n - 1] > 100.0f && pts.z[n] > 100.0f)
      seg(pts.x[n - 1], pts.y[n - 1], pts.z[n - 1], pts.x[n], pts.y[n], pts.z[n]);
}

// Screen points of n sample points (x, y in turn), as gfx_project_point and drovnik_to_int
// make them.
DROVNIK_O3 void project_points(const curve_points& p, float focal, int32_t* xy) {
  const float cx = static_cast<float>(screen_width >> 1), cy = static_cast<float>(screen_height >> 1);
  for (int32_t n = 0; n < p.n; ++n) {
    const float d = static_cast<double>(p.z[n]) > 0.0001 ? p.z[n] : 0.00001f;
    xy[2 * n] = drovnik_to_int(cx + (p.x[n] * focal) / d);
    xy[2 * n + 1] = drovnik_to_int(cy - (focal * p.y[n]) / d);
  }
}

// A curve on the screen: its sample points, their screen points and, from 1 on, the level of
// the segment ending at each.
struct curve_screen {
  curve_points pts;
  int32_t xy[2 * curve_points_max], lv[curve_points_max];
};

// Every sample point is projected once, and the levels (a division each) are worked out before
// the lines are drawn.
void screen_curve(const drovnik_vec* path, int32_t count, float focal, float depth_max, curve_screen& c) {
  curve_sample(path, count, c.pts);
  project_points(c.pts, focal, c.xy);
  const float* z = c.pts.z;
  for (int32_t n = 1; n < c.pts.n; ++n) c.lv[n] = shade((static_cast<double>(z[n - 1]) + z[n]) * 120.0, depth_max);
}

// Runs of two or more neighbouring points of the n whose depth z is above `near`: run(s, e)
// for points s .. e - 1, in order.
template <class Run>
void runs_in_front(const float* z, int32_t n, float near, Run&& run) {
  for (int32_t s = 0; s < n;) {
    if (!(z[s] > near)) {
      ++s;
      continue;
    }
    int32_t e = s + 1;
    while (e < n && z[e] > near) ++e;
    if (e - s >= 2) run(s, e);
    s = e;
  }
}

// A curve's runs of sample points in front: run(xy, levels, points) each, the segment from
// point i at levels[i].
template <class Run>
void curve_runs(const drovnik_vec* path, int32_t count, float focal, float depth_max, Run&& run) {
  thread_local curve_screen c;
  screen_curve(path, count, focal, depth_max, c);
  runs_in_front(c.pts.z, c.pts.n, 100.0f, [&](int32_t s, int32_t e) { run(c.xy + 2 * s, c.lv + s + 1, e - s); });
}

// A curve's segments on the screen, line(ax, ay, bx, by, level) each.
template <class Line>
void curve_lines_each(const drovnik_vec* path, int32_t count, float focal, float depth_max, Line&& line) {
  curve_runs(path, count, focal, depth_max, [&](const int32_t* xy, const int32_t* lv, int32_t points) {
    for (int32_t i = 0; i + 1 < points; ++i) line(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], lv[i]);
  });
}

// The same drawn by the pen, each run as one path.
void curve_draw(drovnik_pen& pen, const drovnik_vec* path, int32_t count, float focal, float depth_max) {
  curve_runs(path, count, focal, depth_max,
             [&](const int32_t* xy, const int32_t* lv, int32_t points) { pen.line_aa_path(xy, lv, points, 64); });
}

void backdrop(drovnik_pen& pen, const drovnik_block* b, const float* spec) {
  const int32_t w = screen_width, h = screen_height, w2 = w / 2, h2 = h / 2;
  const float k = static_cast<float>(1 + (eng_time_ms - b->start_ms) / 3000);
  const float g = std::fabs(b->cam_z) * 0.25f + 100.0f;
  for (float i = -10.5f; i < 10.0f; i += 1.0f)
    for (float j = -10.5f; j < 10.0f; j += 1.0f) {
      const int32_t x0 = ix(g * i + w2), x1 = ix(g * (i + 1) + w2);
      const int32_t y0 = ix(g * j + h2), y1 = ix(g * (j + 1) + h2);
      const int32_t xa = drovnik_to_int((i + 0.25) * g + w2), xm = drovnik_to_int((i + 0.5) * g + w2);
      const int32_t xb = drovnik_to_int((i + 0.75) * g + w2);
      const int32_t ya = drovnik_to_int((j + 0.25) * g + h2), ym = drovnik_to_int((j + 0.5) * g + h2);
      const int32_t yb = drovnik_to_int((j + 0.75) * g + h2);
      pen.line_aa_step(x0, y0, x1, y0, 2, 255, 255, 0);
      pen.line_aa_step(x0, y0, x0, y1, 2, 255, 255, 0);
      pen.line_aa(xa, ym, xb, ym, 255, 128, 0);
      pen.line_aa(xm, ya, xm, yb, 255, 128, 0);
    }
  const float ex = static_cast<float>(w / 8) / k, ey = static_cast<float>(h / 8) / k;
  for (int32_t bin = 0; bin < 200; ++bin) {
    const double s = spec[bin];
    pen.ring_alpha(w2, h2, drovnik_to_int(s * 10000), 255, low8(s * 2500));
    const int32_t r = drovnik_to_int(s * 1000), op = low8(s * 1500);
    pen.ring_alpha(ix(ex), ix(ey), r, 255, op);
    pen.ring_alpha(ix(w - ex), ix(ey), r, 255, op);
    pen.ring_alpha(ix(ex), ix(h - ey), r, 255, op);
    pen.ring_alpha(ix(w - ex), ix(h - ey), r, 255, op);
  }
}

// The blade's base and the two stem directions of a face.
struct blade {
  pt base, u, v;
};

blade blade_of(const drovnik_face_pose& f, float stem_len) {
  blade bl{};
  bl.base = {f.view_x - f.view_nx * stem_len, f.view_y - f.view_ny * stem_len, f.view_z - f.view_nz * stem_len};
  gfx_rotate3d(&bl.u.x, &bl.u.y, &bl.u.z, f.view_nx, f.view_ny, f.view_nz, 0.0f, 0.0f, -0.01f);
  gfx_rotate3d(&bl.v.x, &bl.v.y, &bl.v.z, f.view_nx, f.view_ny, f.view_nz, 0.0f, 0.0f, 0.01f);
  return bl;
}

pt along(const pt& b, const pt& d, float len) { return {b.x + d.x * len, b.y + d.y * len, b.z + d.z * len}; }

void draw_stem(drovnik_pen& pen, const drovnik_face_pose& f, const drovnik_face& shape, float focal) {
  if (!(f.view_z > 0.0f)) return;
  const blade bl = blade_of(f, shape.stem_len);
  const pt a1 = along(bl.base, bl.u, shape.stem_len), a2 = along(bl.base, bl.v, shape.stem_len);
  if (!(bl.base.z > 0 && a1.z > 0 && a2.z > 0)) return;
  const pt b = projected(bl.base, focal), p1 = projected(a1, focal), p2 = projected(a2, focal);
  pen.line_step(ix(b.x), ix(b.y), ix(p1.x), ix(p1.y), 2, grey);
  pen.line_step(ix(b.x), ix(b.y), ix(p2.x), ix(p2.y), 2, grey);
}

void draw_face(drovnik_pen& pen, const drovnik_face_pose& f, const drovnik_face& shape,
               const drovnik_block* b) {
  if (!(f.view_z > 0.0f)) return;
  const blade bl = blade_of(f, shape.stem_len);
  const float d = shape.stem_len + shape.spike_len;
  const pt a1 = along(bl.base, bl.u, shape.stem_len), a2 = along(bl.base, bl.v, shape.stem_len);
  const pt c1 = along(bl.base, bl.u, d), c2 = along(bl.base, bl.v, d);
  if (!(a1.z > 400 && a2.z > 400 && c1.z > 400 && c2.z > 400)) return;
  const float reach = shape.spike_len + 0.25f * f.ball_radius;
  pt t{f.view_x + f.view_nx * reach, f.view_y + f.view_ny * reach, f.view_z + f.view_nz * reach};
  const int32_t op = b->depth_max > 0.0f ? low8(255.0 - 255.0 * t.z / b->depth_max) : 255;
  float r = 0.0f;
  const bool ball = t.z > 0.0f;
  if (ball) {
    t = projected(t, b->focal);
    r = f.ball_radius * b->focal / t.z;
  }
  auto draw_ball = [&] {
    pen.disc_aa(ix(t.x), ix(t.y), ix(r), white, op);
    pen.ring_aa(ix(t.x), ix(t.y), ix(r), white, op);
  };
  if (f.view_nz >= 0.0f && ball && r < 500.0f) draw_ball();
  const pt p1 = projected(a1, b->focal), p2 = projected(a2, b->focal);
  const pt q1 = projected(c1, b->focal), q2 = projected(c2, b->focal);
  pen.tri(ix(p1.x), ix(p1.y), ix(q1.x), ix(q1.y), ix(q2.x), ix(q2.y), grey);
  pen.tri(ix(q2.x), ix(q2.y), ix(p2.x), ix(p2.y), ix(p1.x), ix(p1.y), grey);
  pen.line_aa(ix(p1.x), ix(p1.y), ix(q1.x), ix(q1.y), white, op, 0);
  pen.line_aa(ix(p2.x), ix(p2.y), ix(q2.x), ix(q2.y), white, op, 0);
  if (f.view_nz < 0.0f && ball && r < 500.0f) draw_ball();
}

void draw_node(drovnik_pen& pen, int32_t index, const drovnik_block* b, int32_t crash_level, int32_t& toggle) {
  const int32_t s = b->scene;
  const drovnik_node& links = drovnik_node_store[index];
  const drovnik_node_pose& p = b->nodes[index];
  const float shrink = s == 0 ? 0.9f : 0.97f;
  for (int32_t k = 0; k < 3 && p.view_z > 0.0f; ++k) {
    const drovnik_node_pose& a = b->nodes[links.links[k][s]];
    if (!(a.view_z > 0.0f)) continue;
    int32_t c = crash_level;
    if (b->light_level != 0)
      c = low8(std::min(255.0f, (a.view_z + p.view_z) / 768.0f) * 0.00390625f * static_cast<float>(b->light_level));
    if (k < 2 && b->node_mode != 0) {
      const drovnik_node_pose& q = b->nodes[links.links[k + 1][s]];
      if (q.view_z > 0.0f && toggle != 0) {
        const int32_t x[3] = {ix(p.screen_x), ix(a.screen_x), ix(q.screen_x)};
        const int32_t y[3] = {ix(p.screen_y), ix(a.screen_y), ix(q.screen_y)};
        const int64_t gx = (int64_t{x[0]} + x[1] + x[2]) / 3, gy = (int64_t{y[0]} + y[1] + y[2]) / 3;
        int32_t sx[3], sy[3];
        for (int i = 0; i < 3; ++i) {
          sx[i] = ix((static_cast<float>(x[i] - gx)) * shrink + static_cast<float>(gx));
          sy[i] = ix((static_cast<float>(y[i] - gy)) * shrink + static_cast<float>(gy));
        }
        pen.tri(sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], c);
      }
      if (b->node_mode == 2) toggle ^= 1;
    }
  }
  if (s <= 1 && pen.plain()) {
    // Each link as ten points a tenth apart, a segment between neighbours in front at a time.
    for (int32_t k = 0; k < 3; ++k) {
      const drovnik_node_pose& a = b->nodes[links.links[k][s]];
      float prev_z = -1.0f;
      pt prev{};
      float t = 0.0f;
      for (int32_t n = 0; n < 10; ++n) {
        pt q{p.view_x + (a.view_x - p.view_x) * t, p.view_y + (a.view_y - p.view_y) * t,
             p.view_z + (a.view_z - p.view_z) * t};
        q = projected(q, b->focal);
        if (n > 0 && prev_z > 50.0f && q.z > 50.0f) {
          const int32_t c = shade((static_cast<double>(prev_z) + q.z) * 0.5 * 240.0, b->depth_max);
          pen.line_aa(ix(prev.x), ix(prev.y), ix(q.x), ix(q.y), c, 255, 1);
        }
        prev = q;
        prev_z = q.z;
        t = static_cast<float>(t + 0.1);
      }
    }
  } else if (s <= 1) {
    // The same points, the segments between neighbours in front drawn as paths.
    for (int32_t k = 0; k < 3; ++k) {
      const drovnik_node_pose& a = b->nodes[links.links[k][s]];
      int32_t xy[20], lv[10];
      float z[10];
      float t = 0.0f;
      for (int32_t n = 0; n < 10; ++n) {
        pt q{p.view_x + (a.view_x - p.view_x) * t, p.view_y + (a.view_y - p.view_y) * t,
             p.view_z + (a.view_z - p.view_z) * t};
        q = projected(q, b->focal);
        xy[2 * n] = ix(q.x);
        xy[2 * n + 1] = ix(q.y);
        z[n] = q.z;
        if (n > 0) lv[n] = shade((static_cast<double>(z[n - 1]) + q.z) * 0.5 * 240.0, b->depth_max);
        t = static_cast<float>(t + 0.1);
      }
      runs_in_front(z, 10, 50.0f, [&](int32_t s0, int32_t e) { pen.line_aa_path(xy + 2 * s0, lv + s0 + 1, e - s0, 255); });
    }
  } else if (p.view_z > 0.0f) {
    for (int32_t k = 0; k < 3; ++k) {
      const drovnik_node_pose& a = b->nodes[links.links[k][s]];
      if (a.view_z > 0.0f)
        pen.line_aa(ix(p.screen_x), ix(p.screen_y), ix(a.screen_x), ix(a.screen_y), white, 255, 0);
    }
  }
}

// Scene 4's walks of 16 nodes, one from each node: the links they follow never move, so a frame
// finds them all first, eight walks side by side (each step of a walk waits for its node's
// record; eight such waits overlap).
using curve_walks = int32_t[drovnik_nodes][16];
void find_walks(curve_walks& w) {
  constexpr int32_t lanes = 8;
  static_assert(drovnik_nodes % lanes == 0);
  for (int32_t base = 0; base < drovnik_nodes; base += lanes) {
    int32_t cur[lanes], from[lanes];
    for (int32_t j = 0; j < lanes; ++j) cur[j] = base + j, from[j] = -1;
    for (int32_t i = 0; i < 16; ++i) {
      for (int32_t j = 0; j < lanes; ++j) w[base + j][i] = cur[j];
      if (i == 15) break;
      for (int32_t j = 0; j < lanes; ++j) {
        const int32_t slot = (base + j) % 6;
        const drovnik_node& n = drovnik_node_store[cur[j]];
        int32_t next = n.links[slot][4];
        for (int32_t k = 1; k < 6 && next == from[j]; ++k) next = n.links[(slot + k) % 6][4];
        from[j] = cur[j];
        cur[j] = next;
      }
    }
  }
}

// `walks` null: the walk is taken here, node by node.
void draw_curve_node(drovnik_pen& pen, int32_t index, const drovnik_block* b, const curve_walks* walks) {
  drovnik_vec path[16];
  if (walks) {
    for (int32_t i = 0; i < 16; ++i) {
      const drovnik_node_pose& v = b->nodes[(*walks)[index][i]];
      path[i] = {v.view_x, v.view_y, v.view_z};
    }
    curve_draw(pen, path, 16, b->focal, b->depth_max);
    return;
  }
  int32_t cur = index, from = -1, slot = index % 6;
  for (int32_t i = 0; i < 16; ++i) {
    const drovnik_node& n = drovnik_node_store[cur];
    const drovnik_node_pose& v = b->nodes[cur];
    path[i] = {v.view_x, v.view_y, v.view_z};
    if (i == 15) break;
    int32_t next = n.links[slot][4];
    for (int32_t k = 1; k < 6 && next == from; ++k) next = n.links[(slot + k) % 6][4];
    from = cur;
    cur = next;
  }
  curve_draw(pen, path, 16, b->focal, b->depth_max);
}

void draw_particle(drovnik_pen& pen, drovnik_particle_pose& q, const drovnik_block* b) {
  if (q.state == 2 || !(q.view_z > 0.0f)) return;
  float size = 1000.0f;
  if (q.state == 1) {
    const int64_t dt = int64_t{eng_time_ms} - q.state_ms;
    if (dt < 500) {
      size = static_cast<float>(1000 - 2 * dt);
    } else {
      q.state = 2;
      size = 0.0f;
    }
  }
  const float r = size * b->focal / q.view_z;
  if (!(r > 0.0f && r < 500.0f)) return;
  const int32_t op = low8(255.0 - q.view_z / 200.0);
  pen.disc_aa(ix(q.screen_x), ix(q.screen_y), ix(r), white, op / 4);
  const float fxf = std::floor(q.screen_x), fyf = std::floor(q.screen_y);
  const int32_t x0 = ix(fxf), y0 = ix(fyf);
  const float fx = q.screen_x - fxf, fy = q.screen_y - fyf, fr = r - std::floor(r);
  const float w[4] = {(1 - fx) * (1 - fy) * 255, fx * (1 - fy) * 255, fx * fy * 255, (1 - fx) * fy * 255};
  const int32_t cx[4] = {x0, x0 + 1, x0 + 1, x0}, cy[4] = {y0, y0, y0 + 1, y0 + 1};
  for (int i = 0; i < 4; ++i) pen.ring_alpha(cx[i], cy[i], ix(r), op, low8((1 - fr) * w[i]));
  for (int i = 0; i < 4; ++i) pen.ring_alpha(cx[i], cy[i], ix(r + 1), op, low8(fr * w[i]));
}

// What the item pass needs besides the pen: the frame, the block, the count N, the overlay
// picture, the crash level and the first position s0.
struct item_pass {
  const uint32_t* frame;
  drovnik_block* b;
  int32_t n;
  const image* overlay;
  int32_t crash, s0;
  const curve_walks* walks;  // scene 4's walks found beforehand, or null
};

// The scene-3 backdrop, the crash level, the first position and the face stems (steps 2-5).
item_pass pass_start(drovnik_pen& pen, const uint32_t* frame, drovnik_block* b, int32_t n, const image* overlay) {
  const int32_t s = b->scene;
  if (s == 3) backdrop(pen, b, eng_spectrum());
  int32_t crash = 0;
  if (b->crash_on) {
    // A crash stamped after this frame's time (a clock set back) flashes from full.
    const int64_t dt = std::max<int64_t>(0, int64_t{eng_time_ms} - b->crash_ms);
    if (dt < 300) {
      crash = static_cast<int32_t>(255 - (255 * dt) / 300);
    } else {
      b->crash_on = 0;
    }
  }
  int32_t s0 = 0;
  if (s == 4) s0 = static_cast<int32_t>(std::max<int64_t>(0, n - 3 * (int64_t{eng_time_ms} - b->start_ms)));
  if (b->faces_on)
    for (int32_t p = s0; p < n; ++p)
      if (b->items[p].kind == 1) {
        const int32_t f = b->items[p].index;
        draw_stem(pen, b->faces[f], drovnik_face_store[f], b->focal);
      }
  return {frame, b, n, overlay, crash, s0, nullptr};
}

// Positions first .. last - 1 of the item pass; `toggle` is the fill toggle at the first.
void pass_items(drovnik_pen& pen, const item_pass& ip, int32_t first, int32_t last, int32_t& toggle) {
  drovnik_block* b = ip.b;
  const int32_t s = b->scene;
  for (int32_t p = first; p < last; ++p) {
    const drovnik_item& it = b->items[p];
    switch (it.kind) {
      case 0:
        if (s == 4)
          draw_curve_node(pen, it.index, b, ip.walks);
        else
          draw_node(pen, it.index, b, ip.crash, toggle);
        break;
      case 1:
        if (b->faces_on) draw_face(pen, b->faces[it.index], drovnik_face_store[it.index], b);
        break;
      case 2:
        if (b->particles_on) draw_particle(pen, b->particles[it.index], b);
        break;
      case 3:
        if (b->overlay_frames > 8 && ip.overlay && ip.overlay->pixels &&
            reinterpret_cast<uint32_t*>(ip.overlay->pixels) != ip.frame)
          pen.overlay(reinterpret_cast<const uint32_t*>(ip.overlay->pixels));
        b->overlay_frames += 1;
        break;
      default:
        break;
    }
  }
}

// How often the node entry at position p turns the fill toggle (node_mode 2 only): once for
// each of its first two links in front, when it lies in front itself.
int32_t toggle_turns(const drovnik_block* b, int32_t p) {
  const drovnik_item& it = b->items[p];
  if (it.kind != 0 || b->scene == 4 || b->node_mode != 2) return 0;
  const drovnik_node_pose& n = b->nodes[it.index];
  if (!(n.view_z > 0.0f)) return 0;
  int32_t turns = 0;
  for (int32_t k = 0; k < 2; ++k) turns += b->nodes[drovnik_node_store[it.index].links[k][b->scene]].view_z > 0.0f;
  return turns;
}

// The item pass in a fixed number of pieces, each recorded into a list of its own by whichever
// thread takes it; the lists replay in piece order. Pieces cost unevenly (a curve node draws
// far more than a face): many small ones keep the threads evenly busy. When the replay is
// shared, each piece also sorts its primitives into the replay's bands.
constexpr int32_t pass_pieces = 32;
struct piece_job {
  const item_pass* ip;
  std::vector<drovnik_cmd>* lists;
  drovnik_bins* bins;  // null: not sorted
  int32_t first[pass_pieces + 1];
  int32_t toggle[pass_pieces];
};

void record_pieces(void* ctx, int32_t k0, int32_t k1) {
  auto* j = static_cast<piece_job*>(ctx);
  for (int32_t k = k0; k < k1; ++k) {
    drovnik_pen pen(nullptr, -1, &j->lists[k]);
    int32_t toggle = j->toggle[k];
    pass_items(pen, *j->ip, j->first[k], j->first[k + 1], toggle);
    if (j->bins) drovnik_bin(j->lists[k], &j->bins[k]);
  }
}
}  // namespace

void drovnik_curve(const drovnik_vec* path, int32_t count, void (*seg)(float, float, float, float, float, float, void*),
                   void* user) {
  if (!seg) return;
  curve_each(path, count, [&](float x0, float y0, float z0, float x1, float y1, float z1) {
    seg(x0, y0, z0, x1, y1, z1, user);
  });
}

void drovnik_curve_ref(const drovnik_vec* path, int32_t count,
                       void (*seg)(float, float, float, float, float, float, void*), void* user) {
  if (!seg) return;
  drovnik_vec c[31];
  float step;
  const int32_t pieces = curve_controls(path, count, c, &step);
  if (pieces <= 0) return;
  float prev_z = -1.0f, px = 0, py = 0;
  const int32_t samples = drovnik_to_int(std::ceil(pieces / step));
  for (int32_t n = 0; n < samples; ++n) {
    const float t = static_cast<float>(n) * step;
    if (!(t < static_cast<float>(pieces))) break;
    const int32_t q = ix(t);
    const float u = t - std::floor(t);
    const float x = gfx_bezier2(c[2 * q].x, c[2 * q + 1].x, c[2 * q + 2].x, u);
    const float y = gfx_bezier2(c[2 * q].y, c[2 * q + 1].y, c[2 * q + 2].y, u);
    const float z = gfx_bezier2(c[2 * q].z, c[2 * q + 1].z, c[2 * q + 2].z, u);
    if (prev_z > 100.0f && z > 100.0f) seg(px, py, prev_z, x, y, z, user);
    px = x;
    py = y;
    prev_z = z;
  }
}

void drovnik_curve_lines(const drovnik_vec* path, int32_t count, float focal, float depth_max, drovnik_line_fn line,
                         void* user) {
  if (!line) return;
  curve_lines_each(path, count, focal, depth_max, [&](int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t lv) {
    line(ax, ay, bx, by, lv, user);
  });
}

namespace {
struct lines_ref_ctx {
  float focal, depth_max;
  drovnik_line_fn line;
  void* user;
};
}  // namespace

void drovnik_curve_lines_ref(const drovnik_vec* path, int32_t count, float focal, float depth_max,
                             drovnik_line_fn line, void* user) {
  if (!line) return;
  lines_ref_ctx c{focal, depth_max, line, user};
  drovnik_curve_ref(
      path, count,
      [](float x0, float y0, float z0, float x1, float y1, float z1, void* u) {
        const auto* r = static_cast<const lines_ref_ctx*>(u);
        const pt a = projected({x0, y0, z0}, r->focal), b = projected({x1, y1, z1}, r->focal);
        r->line(ix(a.x), ix(a.y), ix(b.x), ix(b.y), shade((static_cast<double>(z0) + z1) * 120.0, r->depth_max),
                r->user);
      },
      &c);
}

namespace {
// The first stage of a frame: turns, places and projects the row's nodes, faces and particles,
// runs scene 1's strike test and sorts the depth list. Returns the count of positions the
// item pass visits; *kept is scene 4's overlay picture when there is one.
int32_t frame_stage(const source_ctx* ctx, drovnik_block* b, image* kept, bool* have_overlay) {
  const int32_t s = b->scene;
  b->depth_max = 0.0f;
  const turn r = turn_of(b->rot_y, b->rot_x, b->rot_z);
  const float cx = static_cast<float>(screen_width / 2), cy = static_cast<float>(screen_height / 2);
  const float focal = b->focal;
  drovnik_item* items = b->items;
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    drovnik_node_pose& n = b->nodes[i];
    float x, y, z;
    apply(r, n.x, n.y, n.z, &x, &y, &z);
    n.view_x = x + b->shift_x;
    n.view_y = y + b->shift_y;
    n.view_z = guard(z - b->cam_z);
    if (n.view_z > 0.0f) b->depth_max = std::max(b->depth_max, n.view_z);
    n.screen_x = static_cast<float>(drovnik_to_int(n.view_x * focal / n.view_z + cx));
    n.screen_y = static_cast<float>(drovnik_to_int(cy - n.view_y * focal / n.view_z));
    items[i] = {n.view_z, i, 0};
  }
  drovnik_face_update(b, s);
  for (int32_t f = 0; f < drovnik_faces; ++f) {
    drovnik_face_pose& fc = b->faces[f];
    float x, y, z;
    apply(r, fc.cx, fc.cy, fc.cz, &x, &y, &z);
    fc.view_x = x + b->shift_x;
    fc.view_y = y + b->shift_y;
    fc.view_z = guard(z - b->cam_z);
    fc.screen_x = fc.view_x * focal / fc.view_z + cx;
    fc.screen_y = cy - fc.view_y * focal / fc.view_z;
    fc.ball_radius = 100.0f;
    if (b->faces_on) items[drovnik_nodes + f] = {fc.view_z + fc.view_nz * drovnik_face_store[f].spike_len, f, 1};
  }
  for (drovnik_face_pose& fc : b->faces) apply(r, fc.nx, fc.ny, fc.nz, &fc.view_nx, &fc.view_ny, &fc.view_nz);
  int32_t m = drovnik_nodes + (b->faces_on ? drovnik_faces : 0);
  if (b->particles_on) {
    for (int32_t i = 0; i < drovnik_particles; ++i) {
      drovnik_particle_pose& q = b->particles[i];
      const drovnik_particle& pv = drovnik_particle_store[i];
      const float phi = s == 1 ? static_cast<float>(i) / 77.0f : 0.0f;
      const float pvx = s == 1 ? pv.pivot_x[1] : 0.0f, pvy = s == 1 ? pv.pivot_y[1] : 0.0f;
      const float pvz = s == 1 ? pv.pivot_z[1] : 0.0f;
      const turn pr = turn_of(b->rot_y + phi, (b->rot_x - phi) - phi, b->rot_z + 3.0f * phi);
      float x, y, z;
      apply(pr, q.x - pvx, q.y - pvy, q.z - pvz, &x, &y, &z);
      if (s == 1) {
        q.view_x = x + pvx;
        q.view_y = y + pvy;
        q.view_z = guard(z + pvz);
      } else {
        q.view_x = x + b->shift_x;
        q.view_y = y + b->shift_y;
        q.view_z = guard(z - b->cam_z);
      }
      q.screen_x = q.view_x * focal / q.view_z + cx;
      q.screen_y = cy - q.view_y * focal / q.view_z;
      items[m + i] = {q.view_z, i, 2};
    }
    m += drovnik_particles;
  }
  if (s == 1)
    for (drovnik_particle_pose& q : b->particles) {
      if (q.state != 0) continue;
      for (const drovnik_node_pose& n : b->nodes)
        if ((std::fabs(n.view_x - q.view_x) + std::fabs(n.view_y - q.view_y)) + std::fabs(n.view_z - q.view_z) <
            2000.0f) {
          q.state = 1;
          q.state_ms = eng_time_ms;
          break;
        }
    }
  // Only this frame's entries are sorted; the overlay entry follows them and is visited last.
  // The overlay entry joins the sort at depth 1000 unless the list is full, when it comes last.
  int32_t n = m;
  *have_overlay = false;
  if (s == 4) {
    items[m] = {1000.0f, 0, 3};
    n = m + 1;
  }
  drovnik_sort_items(items, std::min(n, drovnik_sorted));
  if (s == 4) *have_overlay = ctx->row < 4 && mix_input_frame(ctx->row, -2, kept, nullptr, 0) && kept->pixels;
  return n;
}

// The item lists of the rows and their bins (kept, so their room is reused from frame to frame).
std::vector<drovnik_cmd> row_lists[source_row_count][pass_pieces + 1];
curve_walks row_walks[source_row_count];

// The row's scene-4 walks, found for this frame; null in other scenes.
const curve_walks* walks_of(const source_ctx* ctx, const drovnik_block* b) {
  if (b->scene != 4) return nullptr;
  curve_walks& w = row_walks[ctx->row < source_row_count ? ctx->row : 0];
  find_walks(w);
  return &w;
}
drovnik_bins row_bins[source_row_count][pass_pieces + 1];
}  // namespace

void drovnik_frame_ref(source_ctx* ctx) {
  if (!ctx || !ctx->params || !ctx->frame || !*ctx->frame) return;
  auto* b = static_cast<drovnik_block*>(ctx->params);
  uint32_t* frame = *ctx->frame;
  gfx_clear(frame);
  if (b->scene < 0 || b->scene > 4) return;
  image kept{};
  bool have_overlay = false;
  const int32_t n = frame_stage(ctx, b, &kept, &have_overlay);
  drovnik_pen pen(frame, ctx->row, nullptr);
  const item_pass ip = pass_start(pen, frame, b, n, have_overlay ? &kept : nullptr);
  drovnik_fill_toggle = 1;
  pass_items(pen, ip, ip.s0, n, drovnik_fill_toggle);
  if (b->scene == 3) glout_shader_select(1);
}

namespace {
// Alone on its thread the frame is drawn at once in the item pass's order, as the replay of the
// lists would draw it: the lists pay off only when other threads share the drawing.
void frame_alone(source_ctx* ctx, drovnik_block* b, uint32_t* frame) {
  if (screen_width > 0 && screen_height > 0)
    std::memset(frame, 0, static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
  if (b->scene < 0 || b->scene > 4) return;
  image kept{};
  bool have_overlay = false;
  const int32_t n = frame_stage(ctx, b, &kept, &have_overlay);
  drovnik_pen pen(frame, -1, nullptr);
  item_pass ip = pass_start(pen, frame, b, n, have_overlay ? &kept : nullptr);
  ip.walks = walks_of(ctx, b);
  int32_t toggle = 1;
  pass_items(pen, ip, ip.s0, n, toggle);
  drovnik_fill_toggle = toggle;
  if (b->scene == 3) glout_shader_select(1);
}
}  // namespace

void drovnik_frame(source_ctx* ctx) {
  if (!ctx || !ctx->params || !ctx->frame || !*ctx->frame) return;
  auto* b = static_cast<drovnik_block*>(ctx->params);
  uint32_t* frame = *ctx->frame;
  if (!row_bands_shared()) {
    frame_alone(ctx, b, frame);
    return;
  }
  std::vector<drovnik_cmd>* lists = row_lists[ctx->row < source_row_count ? ctx->row : 0];
  drovnik_bins* bins = row_bins[ctx->row < source_row_count ? ctx->row : 0];
  for (int32_t k = 0; k <= pass_pieces; ++k) {
    lists[k].clear();
    drovnik_bin(lists[k], &bins[k]);  // empty: emptied
  }
  image kept{};
  bool have_overlay = false;
  if (b->scene >= 0 && b->scene <= 4) {
    const int32_t n = frame_stage(ctx, b, &kept, &have_overlay);
    drovnik_pen pen(frame, -1, &lists[0]);
    item_pass ip = pass_start(pen, frame, b, n, have_overlay ? &kept : nullptr);
    ip.walks = walks_of(ctx, b);
    drovnik_bin(lists[0], &bins[0]);
    piece_job job{&ip, lists + 1, bins + 1, {}, {}};
    int32_t toggle = 1, p = ip.s0;
    for (int32_t k = 0; k < pass_pieces; ++k) {
      job.first[k] = p;
      job.toggle[k] = toggle;
      const int32_t end = ip.s0 + static_cast<int32_t>(int64_t{n - ip.s0} * (k + 1) / pass_pieces);
      for (; p < end; ++p) toggle ^= toggle_turns(b, p) & 1;
    }
    job.first[pass_pieces] = n;
    row_bands_run_in(pass_pieces, pass_pieces, record_pieces, &job);
    drovnik_fill_toggle = toggle;
    if (b->scene == 3) glout_shader_select(1);
  }
  const std::vector<drovnik_cmd>* order[pass_pieces + 1];
  const drovnik_bins* bin_order[pass_pieces + 1];
  for (int32_t k = 0; k <= pass_pieces; ++k) {
    order[k] = &lists[k];
    bin_order[k] = &bins[k];
  }
  const uint32_t* overlay = have_overlay ? reinterpret_cast<const uint32_t*>(kept.pixels) : nullptr;
  drovnik_replay_bins(frame, order, bin_order, pass_pieces + 1, overlay);
}

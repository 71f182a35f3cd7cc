/*
 * Draws single mesh faces in several styles: rounded curves, subdivided fills, surface-path
 * curves, spikes and streaks. The renderer sets the globals below, transforms and projects the
 * mesh, then has a drawer called for the visible faces, so a drawer reads its settings from those
 * globals and its coordinates from the face. The band drawer stamps a hit time on each face it
 * reaches; the flying curves and spikes turn the age of that stamp into motion. The two tumble
 * styles go through a canvas, so one body of code serves both direct drawing and recording into a
 * list.
 */
#include "sources/productions/extra3d_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "gfx/lines.h"
#include "gfx/project.h"
#include "gfx/trifill.h"
#include "sources/productions/extra3d.h"
#include "sources/productions/extra3d_list.h"

mesh* extra3d_slot_mesh[4] = {};
const int32_t* extra3d_slot_paths[4] = {};
float extra3d_slot_flare[4] = {};
// Indexed by face, in engine milliseconds, with 0 meaning not hit yet. While it is null, flying
// faces stay in place and no spikes are drawn.
int32_t* extra3d_cur_hits = nullptr;
// Both ends of the band count: start 10 and width 5 take faces 10 to 15, six in all.
int32_t extra3d_band_start = 0;
int32_t extra3d_band_width = 0;
int32_t extra3d_fade_ms = 0;
int32_t extra3d_shrink = 0;
float extra3d_reveal = 0.0f;
float extra3d_sweep = 0.0f;

namespace {
const uint8_t white[3] = {255, 255, 255};
constexpr int32_t path_maximum = 32;  // control point pairs a path curve takes

// Where a drawer's pictures go: into the frame through the slot, or recorded into a list.
struct canvas {
  // Used only while list is null; recording passes a null frame, so code that takes a canvas must
  // test list before it touches the pixels.
  uint32_t* frame;
  int32_t slot;
  extra3d_list* list;
};

float unit(float m) { return m < -1.0f ? -1.0f : m > 1.0f ? 1.0f : m; }

// Screen positions from float samples stay integers whatever the projection gave.
int32_t to_int(float v) {
  // The negated test also catches NaN, which fails every comparison and would otherwise reach the
  // cast, where a value outside int32_t is undefined.
  if (!(v > -1073741824.0f)) return -1073741824;
  if (v > 1073741824.0f) return 1073741824;
  return static_cast<int32_t>(v);
}

// The order x, y, z with nothing between matters: callers pass the address of x as a float pointer
// and extra3d_face_curve reads three values from it.
struct pt {
  float x, y, z;
};
pt cam(const vertex* v) { return {v->tx, v->ty, v->tz}; }
pt mid(const pt& p, const pt& q) { return {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.z + q.z) * 0.5f}; }

// The face's own hit time, or 0 when it has none (no array, or an index past it).
int32_t* hit_of(const face* f) {
  if (!extra3d_cur_hits || f->index < 0 || f->index >= extra3d_max_faces) return nullptr;
  return &extra3d_cur_hits[f->index];
}

int32_t slot_ok(int32_t slot) { return slot >= 0 && slot < 4; }

// The path of the face's corner in the slot's table (null without one).
const int32_t* corner_path(int32_t slot, const face* f, int corner) {
  // A face owns 96 entries, 32 for each corner, so corner 2 of face 5 starts at 5 x 96 + 2 x 32 =
  // 544. The face index is checked against the slot's mesh, so the mesh and table of a slot must
  // be set as a pair.
  const mesh* m = extra3d_slot_mesh[slot];
  const int32_t* table = extra3d_slot_paths[slot];
  if (!m || !table || f->index < 0 || f->index >= m->face_count) return nullptr;
  return table + int64_t{f->index} * extra3d_face_entries + corner * extra3d_path_len;
}

void draw_corner_path(const canvas& cv, const face* f, int corner, int32_t n, int32_t alpha, float flare) {
  const int32_t* path = corner_path(cv.slot, f, corner);
  if (!path) return;
  if (!cv.list) {
    extra3d_draw_path(cv.frame, extra3d_slot_mesh[cv.slot], path, n, alpha, flare);
    return;
  }
  // The lines extra3d_draw_path draws.
  float pts[512][3];
  float depth = 0.0f;
  const int32_t k = mdl_path_points(extra3d_slot_mesh[cv.slot], path, n, flare, path_maximum, pts, &depth);
  if (k < 1) return;
  // The callback has no captures, so the list and opacity reach it through this struct. Alpha is
  // halved on the way: 255 records opacity 127. The halving has to agree with the direct drawing,
  // or the threaded picture would differ.
  struct pen {
    extra3d_list* list;
    int32_t opacity;
  } p{cv.list, ((alpha < 0 ? 0 : alpha) / 2) & 255};
  mdl_path_curve_lines(pts, k, depth, [](void* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const pen& q = *static_cast<const pen*>(c);
    extra3d_list_line(q.list, x0, y0, x1, y1, white, q.opacity, 1);
  }, &p);
}

void draw_corner_path(uint32_t* t, int32_t slot, const face* f, int corner, int32_t n, int32_t alpha, float flare) {
  draw_corner_path(canvas{t, slot, nullptr}, f, corner, n, alpha, flare);
}

// The tumbling light: the model normal turned by three clock-driven angles.
pt tumble(const face* f) {
  // Takes the untransformed normal, so the light turns with the clock alone and ignores how the
  // model matrix places the head. The three unequal divisors keep the angles from turning in step.
  const float tf = static_cast<float>(eng_time_ms);
  pt o{};
  gfx_rotate3d(&o.x, &o.y, &o.z, f->normal->x, f->normal->y, f->normal->z, tf / 400.0f,
               tf / 555.0f, tf / 333.0f);
  return o;
}

// Shifted so that it compares directly with extra3d_reveal: a face at mean depth 36 gives 5 and
// shows once the reveal reaches 5.
float mean_depth_less31(const face* f) { return (f->a->tz + f->b->tz + f->c->tz) / 3.0f - 31.0f; }

uint8_t lit_white(float m) { return static_cast<uint8_t>((255 * extra3d_side_light(m)) >> 8); }

// Moves all three corners by the same offset along the transformed normal, so the face keeps its
// shape in flight. A face without a hit is drawn where it stands, and one whose flight has passed
// 50 is gone.
void flying(uint32_t* t, face* f) {
  float nx = f->normal->tx, ny = f->normal->ty;
  const float nz = f->normal->tz;
  // A flying face moves away from the viewing axis.
  if (f->a->tx < 0.0f && nx > 0.0f) nx = -nx;
  // The signs are decided from corner a alone and applied to the whole face; deciding for each
  // corner would tear it apart.
  if (f->a->tx > 0.0f) nx = std::fabs(nx);
  if (f->a->ty < 0.0f && ny > 0.0f) ny = -ny;
  if (f->a->ty > 0.0f) ny = std::fabs(ny);
  const int32_t o = extra3d_curve_opacity(nz);
  pt p[3] = {cam(f->a), cam(f->b), cam(f->c)};
  const int32_t* h = hit_of(f);
  if (h && *h != 0) {
    const float fl = extra3d_flight(eng_time_ms, *h, extra3d_fade_ms);
    if (fl > 50.0f) return;
    for (pt& q : p) q = {q.x + nx * fl, q.y + ny * fl, q.z + nz * fl};
    if (extra3d_shrink) {
      // The weight rises as a quarter sine from 0 at flight 0 to 1 at flight 50, so the face has
      // shrunk to its centre just when the cut-off above removes it. At flight 25 the corners are
      // about 0.71 of the way in.
      const float w = static_cast<float>(std::sin(fl * 1.5707963265 / 50));
      const pt c{(p[0].x + p[1].x + p[2].x) / 3.0f, (p[0].y + p[1].y + p[2].y) / 3.0f,
                 (p[0].z + p[1].z + p[2].z) / 3.0f};
      for (pt& q : p) q = {q.x + (c.x - q.x) * w, q.y + (c.y - q.y) * w, q.z + (c.z - q.z) * w};
    }
  }
  if (o < 0) return;
  extra3d_face_curve(t, &p[0].x, &p[1].x, &p[2].x, o & 255);
}

// Halves the triangle again and again, cycling through edges a-c, b-c and a-b by depth modulo 3,
// with the level of each new corner the mean of its edge's ends. Returns the leaves filled.
// Starting at depth 1 with limit 8, the splits happen at 2 to 7 and give 2^6 = 64 leaves.
int32_t subdivide(const canvas& cv, const float* a, int32_t la, const float* b, int32_t lb,
                  const float* c, int32_t lc, const uint8_t* colour, int32_t depth, int32_t max_depth) {
  const int32_t e = depth + 1;
  if (e >= 8 || e >= max_depth) {
    const float* p[3] = {a, b, c};
    int32_t sx[3], sy[3];
    for (int k = 0; k < 3; ++k) {
      sx[k] = to_int(p[k][0]);
      sy[k] = to_int(p[k][1]);
    }
    // A leaf is flat and takes the level of its first corner only, so the order in which the
    // splits below pass their corners decides the pattern of shades. Level 128 turns colour 200
    // into 100.
    const int32_t l = la < 0 ? 0 : la;
    const uint8_t shaded[3] = {static_cast<uint8_t>((colour[0] * l) >> 8),
                               static_cast<uint8_t>((colour[1] * l) >> 8),
                               static_cast<uint8_t>((colour[2] * l) >> 8)};
    if (cv.list) {
      extra3d_list_fill(cv.list, sx, sy, shaded);
      return 1;
    }
    // A leaf covers a few rows: its own row extents, not the slot's frame-high tables (a slot
    // the tables do not have draws nothing, as there).
    if (cv.slot >= 0 && cv.slot < gfx_render_slots) gfx_fill_tri(cv.frame, sx, sy, shaded, 0, screen_height);
    return 1;
  }
  switch (e % 3) {
    case 1: {
      const float m[2] = {(a[0] + c[0]) * 0.5f, (a[1] + c[1]) * 0.5f};
      const int32_t lm = (la + lc) / 2;
      return subdivide(cv, a, la, b, lb, m, lm, colour, e, max_depth) +
             subdivide(cv, m, lm, b, lb, c, lc, colour, e, max_depth);
    }
    case 2: {
      const float n[2] = {(b[0] + c[0]) * 0.5f, (b[1] + c[1]) * 0.5f};
      const int32_t ln = (lb + lc) / 2;
      return subdivide(cv, a, la, b, lb, n, ln, colour, e, max_depth) +
             subdivide(cv, a, la, n, ln, c, lc, colour, e, max_depth);
    }
    default: {
      const float q[2] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f};
      const int32_t lq = (la + lb) / 2;
      return subdivide(cv, a, la, q, lq, c, lc, colour, e, max_depth) +
             subdivide(cv, q, lq, b, lb, c, lc, colour, e, max_depth);
    }
  }
}

void screen_of(const vertex* v, float* out) {
  out[0] = static_cast<float>(v->sx);
  out[1] = static_cast<float>(v->sy);
}

// Fills a front face with 128 small leaves in the grey of the tumbling light, shaded by distance
// from the sweep. Corners a and c are brightest at the sweep and dark from 51 units on; b runs the
// other way. At distance 10, a gets 255 - 50 = 205 and b gets 50.
void tumble_fill(const canvas& cv, face* f) {
  if (f->normal->tz < 0.0f) return;
  const pt o = tumble(f);
  const uint8_t g = lit_white(o.z);
  const uint8_t colour[3] = {g, g, g};
  const float s = extra3d_sweep;
  const int32_t la = static_cast<int32_t>(std::max(0.0f, 255.0f - 5.0f * std::fabs(f->a->tx - s)));
  const int32_t lb = static_cast<int32_t>(std::min(255.0f, 5.0f * std::fabs(f->b->tx - s)));
  const int32_t lc = static_cast<int32_t>(std::max(0.0f, 255.0f - 5.0f * std::fabs(f->c->ty - s)));
  float a[2], b[2], c[2];
  screen_of(f->a, a);
  screen_of(f->b, b);
  screen_of(f->c, c);
  // The first split, along a-c, is made here by hand, which is why both calls start at depth 1 and
  // go on with edge b-c.
  const float m[2] = {(a[0] + c[0]) * 0.5f, (a[1] + c[1]) * 0.5f};
  const int32_t lm = (la + lc) / 2;
  subdivide(cv, a, la, b, lb, m, lm, colour, 1, 8);
  subdivide(cv, m, lm, b, lb, c, lc, colour, 1, 8);
}

// Draws the first 16 of the 32 steps of each corner's path. The three light components set one
// path's alpha each, and the flare grows with the face number: face 100 adds 2 to the slot's
// flare.
void tumble_paths(const canvas& cv, face* f) {
  if (!slot_ok(cv.slot) || f->normal->tz < 0.0f) return;
  const pt o = tumble(f);
  const int32_t alpha[3] = {static_cast<int32_t>(192.0f - 192.0f * o.z),
                            std::abs(static_cast<int32_t>(192.0f * o.x)),
                            std::abs(static_cast<int32_t>(192.0f * o.y))};
  const float flare = static_cast<float>(f->index) / 50.0f + extra3d_slot_flare[cv.slot];
  for (int c = 0; c < 3; ++c) draw_corner_path(cv, f, c, 16, alpha[c], flare);
}
}  // namespace

// Brightest for a component of 0 and dark at either end: 0 gives 254, 0.5 gives 127, and 1 or -1
// gives 0.
int32_t extra3d_side_light(float m) {
  // Normals of other lengths are clamped, so the light stays within 0..254.
  const int32_t v = std::abs(static_cast<int32_t>(255.0f * unit(m)));
  return ((v ^ 255) * 255) >> 8;
}

// A normal straight along positive z gives 0 and an edge-on one 255. Normals with negative z go on
// up to 510, and the callers keep the low byte: -0.5 gives 382, drawn at 126.
int32_t extra3d_curve_opacity(float nz) { return static_cast<int32_t>((1.0f - unit(nz)) * 255.0f); }

float extra3d_flight(int32_t now, int32_t h, int32_t fade_ms) {
  // The hit time modulo 7 spreads the speeds, so faces hit at different moments do not move alike.
  // With fade 200 and hit 1004 the remainder is 3 and the divisor 191, so at time 1386 the flight
  // is 382 / 191 = 2. The floor of 1 prevents a division by zero for short fades.
  int32_t div = fade_ms - 3 * (h % 7);
  if (div < 1) div = 1;
  return static_cast<float>(int64_t{now} - h) / static_cast<float>(div);
}

void extra3d_face_curve_points(const float* a, const float* b, const float* c, float* xy) {
  const pt A{a[0], a[1], a[2]}, B{b[0], b[1], b[2]}, C{c[0], c[1], c[2]};
  // Each third of the curve is a quadratic with a corner as control point and two edge midpoints
  // as ends, so neighbouring thirds meet. Since t starts at 1, reading begins at q[2], the
  // midpoint of b-c, and ends there again at q[8].
  const pt q[9] = {A, B, mid(B, C), C, mid(A, C), A, mid(A, B), B, mid(B, C)};
  int n = 0;
  // t is rounded to float after each step, so where the samples fall depends on that rounding. The
  // bound on n keeps the writes inside the 62 floats however t turns out, and t < 4 keeps k at 3
  // or less, within q.
  for (float t = 1.0f; t < 4.0f && n < 31; t = static_cast<float>(static_cast<double>(t) + 0.1)) {
    const int k = static_cast<int>(t);
    const float u = t - std::floor(t);
    const pt& p0 = q[2 * k];
    const pt& p1 = q[2 * k + 1];
    const pt& p2 = q[2 * k + 2];
    float x = gfx_bezier2(p0.x, p1.x, p2.x, u), y = gfx_bezier2(p0.y, p1.y, p2.y, u),
          z = gfx_bezier2(p0.z, p1.z, p2.z, u);
    gfx_project_point(&x, &y, &z, r3d_focal);
    xy[2 * n] = x;
    xy[2 * n + 1] = y;
    ++n;
  }
  for (; n < 31; ++n) xy[2 * n] = xy[2 * n + 1] = 0.0f;
}

void extra3d_face_curve(uint32_t* target, const float* a, const float* b, const float* c,
                        int32_t opacity) {
  float xy[62];
  extra3d_face_curve_points(a, b, c, xy);
  // The final 1 leaves out each segment's first step, which lies on the joint with the previous
  // segment, so joints are not blended twice.
  for (int n = 1; n < 31; ++n)
    gfx_line_aa(target, to_int(xy[2 * n - 2]), to_int(xy[2 * n - 1]), to_int(xy[2 * n]),
                to_int(xy[2 * n + 1]), white, opacity & 255, 1);
}

int32_t extra3d_subdivide_fill(uint32_t* target, int32_t slot, const float* a, int32_t la,
                               const float* b, int32_t lb, const float* c, int32_t lc,
                               const uint8_t* colour, int32_t depth, int32_t max_depth) {
  return subdivide(canvas{target, slot, nullptr}, a, la, b, lb, c, lc, colour, depth, max_depth);
}

void extra3d_draw_path(uint32_t* target, const mesh* m, const int32_t* path, int32_t n,
                       int32_t alpha, float flare) {
  mdl_draw_path(target, m, path, n, alpha < 0 ? 0 : alpha, flare, path_maximum);
}

// Takes every fourth face and, once the reveal has reached it, draws two lines starting two rows
// apart that meet in a point, running outward to the nearer side. With reveal 5 and the face on
// the middle row, the length is 150 + 300 = 450 pixels.
void extra3d_draw_streaks(uint32_t* t, int32_t, face* f) {
  if (f->index % 4 != 0 || mean_depth_less31(f) > extra3d_reveal) return;
  const int64_t cx = (int64_t{f->a->sx} + f->b->sx + f->c->sx) / 3;
  const int64_t cy = (int64_t{f->a->sy} + f->b->sy + f->c->sy) / 3;
  const int64_t len = static_cast<int64_t>(extra3d_reveal * 30.0f) -
                      std::llabs(cy - (screen_height >> 1)) + 300;
  const int64_t end = cx > (screen_width >> 1) ? cx + len : cx - len;
  auto c = [](int64_t v) { return to_int(static_cast<float>(v)); };
  gfx_line_aa(t, c(cx), c(cy), c(end), c(cy + 1), white, 255, 0);
  gfx_line_aa(t, c(cx), c(cy + 2), c(end), c(cy + 1), white, 255, 0);
}

void extra3d_draw_reveal_fill(uint32_t* t, int32_t slot, face* f) {
  const uint8_t grey = lit_white(f->normal->tx);
  const float zbar = mean_depth_less31(f);
  if (zbar > extra3d_reveal) return;
  const float r = extra3d_reveal - zbar;
  const float s = r < 1.0f ? r : 1.0f;
  // Detail grows over the first unit of reveal past the face's depth. Below a quarter unit the
  // face is one flat fill at an eighth of its grey; at half a unit the depth is 4 and gives 8
  // leaves; from a full unit on it is 8 and gives 128.
  const int32_t d = static_cast<int32_t>(8.0f * s);
  if (d <= 1) {
    const uint8_t dim[3] = {static_cast<uint8_t>(grey >> 3), static_cast<uint8_t>(grey >> 3),
                            static_cast<uint8_t>(grey >> 3)};
    gfx_fill_face(t, slot, f, dim);
    return;
  }
  const uint8_t colour[3] = {grey, grey, grey};
  float a[2], b[2], c[2];
  screen_of(f->a, a);
  screen_of(f->b, b);
  screen_of(f->c, c);
  const float m[2] = {(a[0] + c[0]) * 0.5f, (a[1] + c[1]) * 0.5f};
  const canvas cv{t, slot, nullptr};
  // 143 is the mean of the end levels 32 and 255, rounded down, as subdivide would work it out for
  // this edge.
  subdivide(cv, a, 32, b, 128, m, 143, colour, 1, d);
  subdivide(cv, m, 143, b, 128, c, 255, colour, 1, d);
}

void extra3d_draw_face_curve(uint32_t* t, int32_t, face* f) {
  const int32_t o = extra3d_curve_opacity(f->normal->tz);
  if (o < 0) return;
  const pt a = cam(f->a), b = cam(f->b), c = cam(f->c);
  extra3d_face_curve(t, &a.x, &b.x, &c.x, o & 255);
}

// The channels carry the same light times 1, 2 and 4, each cut to a byte. Light 100 gives 99, 199
// and 142, the last one wrapped from 398.
void extra3d_draw_map_fill(uint32_t* t, int32_t slot, face* f) {
  if (f->normal->tx > 0.0f) return;
  const int32_t l = extra3d_side_light(f->normal->tx);
  const uint8_t colour[3] = {static_cast<uint8_t>((255 * l) >> 8),
                             static_cast<uint8_t>(((255 * l) >> 7) & 255),
                             static_cast<uint8_t>(((255 * l) >> 6) & 255)};
  gfx_fill_face(t, slot, f, colour);
}

// Blacks out what earlier passes drew behind the face, so the curves of farther heads do not show
// through nearer ones.
void extra3d_draw_black_fill(uint32_t* t, int32_t slot, face* f) {
  static const uint8_t black[3] = {0, 0, 0};
  gfx_fill_face(t, slot, f, black);
}

void extra3d_draw_flying_curve(uint32_t* t, int32_t, face* f) { flying(t, f); }

void extra3d_draw_flying_curve_front(uint32_t* t, int32_t, face* f) {
  if (f->normal->tz < 0.0f) return;
  flying(t, f);
}

void extra3d_draw_band_paths(uint32_t* t, int32_t slot, face* f) {
  if (!slot_ok(slot)) return;
  const int32_t i = f->index;
  if (i < extra3d_band_start || int64_t{i} > int64_t{extra3d_band_start} + extra3d_band_width) return;
  // Only the first touch is stamped; later bands leave the time alone, so a flight that has begun
  // is not restarted. The stamp stays until the array is cleared elsewhere.
  if (int32_t* h = hit_of(f); h && *h == 0) *h = eng_time_ms;
  for (int c = 0; c < 3; ++c) draw_corner_path(t, slot, f, c, 32, 255, extra3d_slot_flare[slot]);
}

// For hit, front-facing faces of even number, draws two lines that meet in a tip moving from the
// face's centre against its normal. The starting points come from the angles 0.03 and -0.03, which
// makes a narrow wedge; it vanishes once the flight passes 100.
void extra3d_draw_spikes(uint32_t* t, int32_t, face* f) {
  const int32_t i = f->index;
  const int32_t* h = hit_of(f);
  if (f->normal->tz < 0.0f || (i & 1) || !h || *h == 0) return;
  const float fl = extra3d_flight(eng_time_ms, *h, extra3d_fade_ms);
  if (fl > 100.0f) return;
  const pt c{(f->a->tx + f->b->tx + f->c->tx) / 3.0f, (f->a->ty + f->b->ty + f->c->ty) / 3.0f,
             (f->a->tz + f->b->tz + f->c->tz) / 3.0f};
  // Bits 6 and 8 of the face number choose a divisor of 2, 3, 6 or 7, so blocks of 64 faces differ
  // in spike length: face 64 gets 3 and face 256 gets 6.
  const float k = static_cast<float>(((i >> 6) & 5) + 2);
  pt p{c.x - f->normal->tx * (fl / k), c.y - f->normal->ty * (fl / k), c.z - f->normal->tz * (fl / k)};
  pt q1{0, 0, c.z}, q2{0, 0, c.z};
  gfx_rotate2d(&q1.x, &q1.y, c.x, c.y, p.x, p.y, 0.03f);
  gfx_rotate2d(&q2.x, &q2.y, c.x, c.y, p.x, p.y, -0.03f);
  gfx_project_point(&p.x, &p.y, &p.z, r3d_focal);
  gfx_project_point(&q1.x, &q1.y, &q1.z, r3d_focal);
  gfx_project_point(&q2.x, &q2.y, &q2.z, r3d_focal);
  const int32_t opacity = static_cast<int32_t>(static_cast<int64_t>(2.0f * c.z) & 255);
  gfx_line_aa(t, to_int(q1.x), to_int(q1.y), to_int(p.x), to_int(p.y), white, opacity, 0);
  gfx_line_aa(t, to_int(q2.x), to_int(q2.y), to_int(p.x), to_int(p.y), white, opacity, 0);
}

void extra3d_draw_tumble_fill(uint32_t* t, int32_t slot, face* f) { tumble_fill(canvas{t, slot, nullptr}, f); }

void extra3d_draw_tumble_paths(uint32_t* t, int32_t slot, face* f) { tumble_paths(canvas{t, slot, nullptr}, f); }

// Recording writes to the given list alone but reads the shared draw context, so threads need
// separate lists and the context must not change until they are done.
void extra3d_list_tumble_fill(extra3d_list* l, int32_t slot, face* f) { tumble_fill(canvas{nullptr, slot, l}, f); }

void extra3d_list_tumble_paths(extra3d_list* l, int32_t slot, face* f) { tumble_paths(canvas{nullptr, slot, l}, f); }

void extra3d_draw_blink_path(uint32_t* t, int32_t slot, face* f) {
  if (!slot_ok(slot)) return;
  // The phase steps every 64 ms through 0 to 14, a round of 960 ms. Faces whose low four bits are
  // 15 match no phase and stay dark.
  const int32_t phase = (eng_time_ms >> 6) % 15;
  if ((f->index & 15) != phase) return;
  draw_corner_path(t, slot, f, 0, 32, 96, extra3d_slot_flare[slot]);
}

void extra3d_draw_sweep_paths(uint32_t* t, int32_t slot, face* f) {
  if (!slot_ok(slot)) return;
  // The low byte of the face number is tested, so the band appears once in each block of 256
  // faces. Alpha also falls by 7 for each unit between corner a and the sweep: 10 units leave 185,
  // and beyond about 36 it is 0.
  const int32_t b = f->index & 255;
  if (b < extra3d_band_start || int64_t{b} > int64_t{extra3d_band_start} + extra3d_band_width) return;
  int32_t alpha = static_cast<int32_t>(255.0f - 7.0f * std::fabs(f->a->tx - extra3d_sweep));
  if (alpha < 0) alpha = 0;
  for (int c = 0; c < 3; ++c) draw_corner_path(t, slot, f, c, 32, alpha, extra3d_slot_flare[slot]);
}

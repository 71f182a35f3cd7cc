// q5r kinds 13 (corner targets), 12 (spinning star) and 10 (branching bolt).
#include <algorithm>
#include <cmath>

#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/rings.h"
#include "sources/productions/q5r/q5r.h"

// Draws three launched effects: crossed lines that part around points near the corners, a turning
// star that shrinks into the centre, and a bolt that spreads outward level by level. Each draw
// call handles a launch, advances by steps, then draws from the q5r_block and these globals. The
// bolt is built whole at launch by recursion into q5r_bolt_segments, and later calls only choose
// which levels to show. Star and bolt return 0 once they have run out, while the targets return 1.
int32_t q5r_target_head = 0, q5r_target_corner = 0;
int32_t q5r_star_scale = 0;
int32_t q5r_bolt_steps = 0;
q5r_bolt_segment q5r_bolt_segments[q5r_bolt_max]{};

namespace {

// A modulus that small frames cannot bring to 0.
int32_t q5r_at_least_1(int32_t v) { return v < 1 ? 1 : v; }
}  // namespace

int32_t q5r_draw_targets(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t w = screen_width, h = screen_height;
  const int32_t life = h / 15, half = life >> 1;
  const int32_t bw = q5r_at_least_1(w / 8), bh = q5r_at_least_1(h / 8);
  if (launch) {
    q5r_target& t = b->targets[q5r_target_head & 15];
    int32_t code;
    // Bit 0 means right and bit 1 bottom, and the draw repeats until the corner differs from the
    // last one. At 640 by 480, x falls in 10 to 89 or 550 to 629, and y in 10 to 69 or 410 to 469.
    do {
      code = 0;
      if (gfx_rand() % 2) {
        t.x = w - w / 8 - w / 64 + gfx_rand() % bw;
        code |= 1;
      } else {
        t.x = w / 64 + gfx_rand() % bw;
      }
      if (gfx_rand() % 2) {
        t.y = h - h / 8 - h / 48 + gfx_rand() % bh;
        code |= 2;
      } else {
        t.y = h / 48 + gfx_rand() % bh;
      }
    } while (code == q5r_target_corner);
    q5r_target_head = ((q5r_target_head & 15) + 1) % 16;
    q5r_target_corner = code;
    t.age = 0;
  }
  if (steps > 0)
    for (q5r_target& t : b->targets)
      if (t.age < life) t.age = static_cast<int32_t>(std::min<int64_t>(int64_t{t.age} + steps, life));
  bool have_prev = false;
  int32_t px = 0, py = 0;
  // The head is the slot written next, so this walks from the oldest target to the newest and the
  // white links follow launch order.
  for (int32_t q = 0; q < 16; ++q) {
    const q5r_target& t = b->targets[(q5r_target_head + q) & 15];
    if (t.age >= life) continue;
    // At a height of 480 life is 32: the lines part from 0 to 15 pixels, jump to 32 at age 16 and
    // close to 17 at age 31.
    const int32_t d = t.age < half ? t.age : life - (t.age - half);
    gfx_line_aa_step(f, t.x - d, 0, t.x - d, h - 1, 2, q5r_yellow, 255, 0);
    gfx_line_aa_step(f, t.x + d, 0, t.x + d, h - 1, 2, q5r_yellow, 255, 0);
    gfx_line_aa_step(f, 0, t.y - d, w - 1, t.y - d, 2, q5r_yellow, 255, 0);
    gfx_line_aa_step(f, 0, t.y + d, w - 1, t.y + d, 2, q5r_yellow, 255, 0);
    if (have_prev) gfx_line_aa(f, px, py, t.x, t.y, q5r_white, 255, 0);
    gfx_ring_aa(f, t.x, t.y, h / 60, q5r_white, 255);
    px = t.x;
    py = t.y;
    have_prev = true;
  }
  return 1;
}

int32_t q5r_draw_star(q5r_block* b, uint32_t* f, int32_t launch, int32_t size, int32_t steps) {
  const int32_t w = screen_width, h = screen_height;
  if (launch) {
    // The spread from a table's size: bounded so the product cannot overflow, never 0.
    const int64_t sz = std::clamp<int64_t>(size, -(1 << 20), 1 << 20);
    int32_t r = static_cast<int32_t>((4 * sz + 1) * h / 480);
    if (r == 0) r = 1;
    for (q5r_star_point& p : b->star_points) {
      p.a = gfx_rand() % r;
      p.b = gfx_rand() % r;
      p.c = gfx_rand() % r;
    }
    q5r_star_scale = 64;
  }
  if (steps > 0) {
    // Point 0 turns 0.005 radians a step and point 15 turns 0.08, so the shape keeps changing. A
    // launch leaves the angles as they are.
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t s = 0; s < steps; ++s) b->star_points[i].angle += (i + 1) * 0.005;
    for (int32_t s = 0; s < steps && q5r_star_scale > 0; ++s) q5r_star_scale -= 2;
    if (q5r_star_scale < 0) q5r_star_scale = 0;
  }
  const int32_t sc = q5r_star_scale;
  const double k = sc / 64.0;
  const int32_t cx = b->centre_x, cy = b->centre_y;
  q5r_point p[16], m[16];
  for (int32_t i = 0; i < 16; ++i) {
    q5r_star_point& s = b->star_points[i];
    const double sn = std::sin(s.angle), cs = std::cos(s.angle);
    // The point is turned by the same angle about three axes in a row. The depth after the last
    // turn is not computed, since the flat projection needs only x and y.
    const double pp = s.a * sn + s.b * cs;
    const double qq = s.a * cs - s.b * sn;
    const double tt = s.c * cs + pp * sn;
    const double uu = pp * cs - s.c * sn;
    const double xx = qq * cs + tt * sn;
    s.dx = k * xx;
    s.dy = k * uu;
    p[i] = {static_cast<int32_t>(cx + s.dx), static_cast<int32_t>(cy + s.dy)};
    m[i] = {static_cast<int32_t>(cx - s.dx), static_cast<int32_t>(cy - s.dy)};
  }
  gfx_line_aa(f, cx, cy, p[0].x, p[0].y, q5r_white, 255, 0);
  const int32_t s2 = 2 * sc;
  // Stepping by 3 modulo 16 reaches each point once in the first 16 rounds, and 11 more rounds
  // draw some again. The corner tests use j and not i, so each corner line is drawn once.
  for (int32_t j = 0; j < 80; j += 3) {
    const int32_t i = j % 16, n = (j + 4) % 16;
    gfx_line_aa(f, p[i].x, p[i].y, p[n].x, p[n].y, q5r_white, 255, 0);
    gfx_line_aa_step(f, m[i].x, m[i].y, p[n].x, p[n].y, 2, q5r_amber, 255, 0);
    gfx_line_aa(f, m[i].x, m[i].y, m[n].x, m[n].y, q5r_white, 255, 0);
    gfx_line_aa_step(f, p[i].x, p[i].y, m[n].x, m[n].y, 2, q5r_amber, 255, 0);
    if (j == 0) gfx_line_aa_step(f, s2, s2, p[0].x, p[0].y, 2, q5r_amber, 255, 0);
    if (j == 3) gfx_line_aa_step(f, w - 1 - s2, s2, p[3].x, p[3].y, 2, q5r_amber, 255, 0);
    if (j == 6) gfx_line_aa_step(f, s2, h - 1 - s2, p[6].x, p[6].y, 2, q5r_amber, 255, 0);
    if (j == 9) gfx_line_aa_step(f, w - 1 - s2, h - 1 - s2, p[9].x, p[9].y, 2, q5r_amber, 255, 0);
  }
  if (sc < 32) {
    gfx_line_aa_step(f, cx, s2, cx, cy, 2, q5r_amber, 255, 0);
    gfx_line_aa_step(f, cx, h - 1 - s2, cx, cy, 2, q5r_amber, 255, 0);
    gfx_line_aa_step(f, s2, cy, cx, cy, 2, q5r_amber, 255, 0);
    gfx_line_aa_step(f, w - 1 - s2, cy, cx, cy, 2, q5r_amber, 255, 0);
  }
  return sc != 0;
}

// Stores one segment, then calls itself for up to two children, each 1.1 times as long and one
// depth deeper. The root gets both, and below it each child has a 3 in 4 chance. A branch ends
// after depth 11 or when the table is full. bolt_built is the write position shared by the whole
// recursion, so it must be 0 before the root call.
void q5r_bolt_grow(q5r_block* b, int32_t x, int32_t y, float angle, float length, int32_t depth) {
  if (depth >= 12 || b->bolt_built < 0 || b->bolt_built >= q5r_bolt_max) return;
  const double sn = std::sin(double{angle}), cs = std::cos(double{angle});
  q5r_bolt_segment& s = q5r_bolt_segments[b->bolt_built++];
  const float tip = length + 4.0f;
  s = {x,
       y,
       static_cast<int32_t>(x + sn * length),
       static_cast<int32_t>(y + cs * length),
       static_cast<int32_t>(x + sn * tip),
       static_cast<int32_t>(y + cs * tip),
       depth};
  const int32_t x1 = s.x1, y1 = s.y1;
  const float child = length * 1.1f;
  if (depth == 0 || gfx_rand() % 4 != 0) {
    const int32_t r = gfx_rand() % 64;
    // The bend is r / 64 plus 0.04 radians, from 0.04 to about 1.02, subtracted here and added for
    // the second child.
    const float a = static_cast<float>(static_cast<float>(angle - r * 0.015625f) - 0.04);
    q5r_bolt_grow(b, x1, y1, a, child, depth + 1);
  }
  if (depth == 0 || gfx_rand() % 4 != 0) {
    const int32_t r = gfx_rand() % 64;
    const float a = static_cast<float>(static_cast<float>(angle + r * 0.015625f) + 0.04);
    q5r_bolt_grow(b, x1, y1, a, child, depth + 1);
  }
}

int32_t q5r_draw_bolt(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t h = screen_height;
  if (launch) {
    b->bolt_built = 0;
    const float a0 = static_cast<float>(gfx_rand() % 512) * 0.0078125f;
    q5r_bolt_grow(b, b->centre_x, b->centre_y, a0, static_cast<float>(h / 24), 0);
    b->bolt_count = b->bolt_built;
    q5r_bolt_steps = 0;
  }
  if (steps > 0 && q5r_bolt_steps < (1 << 30)) q5r_bolt_steps += steps;
  const int32_t front = q5r_bolt_steps / 2;
  // The count lives in the block and the segments outside it, so it is held to the table's size
  // before it bounds the loop.
  const int32_t count = std::clamp(b->bolt_count, 0, q5r_bolt_max);
  for (int32_t i = 0; i < count; ++i) {
    const q5r_bolt_segment& s = q5r_bolt_segments[i];
    // front moves one depth every two steps, so a level shows first as a thin line with a ring
    // past its end, then at step 2, then at step 3.
    if (s.depth == front - 2) {
      gfx_line_aa_step(f, s.x0, s.y0, s.x1, s.y1, 3, q5r_yellow, 255, 0);
    } else if (s.depth == front - 1) {
      gfx_line_aa_step(f, s.x0, s.y0, s.x1, s.y1, 2, q5r_yellow, 255, 0);
    } else if (s.depth == front) {
      gfx_line_aa(f, s.x0, s.y0, s.x1, s.y1, q5r_yellow, 255, 0);
      gfx_ring_aa(f, s.x2, s.y2, h / 120, q5r_yellow, 255);
    }
  }
  // At 27 steps front is 13 and the deepest level, 11, is in its last stage. At 28 no segment
  // matches any more.
  return q5r_bolt_steps < 28;
}

// q5r kinds 9 (ring chains), 8 (ring fractal), 7 (ray burst) and 6 (rising beads).
#include <algorithm>
#include <cmath>

#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gfx/rings.h"
#include "sources/productions/q5r/q5r.h"

int32_t q5r_chain_cursor = 0;
float q5r_fractal_size = 0.0f, q5r_fractal_growth = 0.0f, q5r_fractal_divisor = 0.0f;
float q5r_fractal_angle = 0.0f;
int32_t q5r_fractal_turn = 0;
int32_t q5r_burst_fade = 0, q5r_burst_count = 0;
float q5r_burst_radius = 0.0f;

namespace {

// Draws a ring and three smaller ones inside it, 120 degrees apart. A child has radius r / divisor
// and sits at distance r - r / divisor, so it touches its parent from within: r = 100 with divisor
// 2 gives radius 50 at distance 50.
void q5r_fractal_branch_at(q5r_block* b, uint32_t* f, int32_t x, int32_t y, int32_t r, float angle,
                    float divisor, int32_t depth) {
  if (depth == 0) return;
  gfx_ring_aa(f, x, y, r, q5r_green, 255);
  const float q = static_cast<float>(r) / divisor;
  const int32_t rc = static_cast<int32_t>(q);
  const float d = static_cast<float>(r) - q;
  for (float t = 0.0f; t < 6.283185306; t = static_cast<float>(t + 2.094395102)) {
    const double a = t + angle;
    b->fractal_cur = {static_cast<int32_t>(std::sin(a) * d + x), static_cast<int32_t>(std::cos(a) * d + y)};
    q5r_fractal_branch_at(b, f, b->fractal_cur.x, b->fractal_cur.y, rc, angle, divisor, depth - 1);
    // The recursive call shares fractal_prev and fractal_cur, and above depth 1 it returns with
    // both equal, so the line here shrinks to a point. At depth 1 the call returns at once and the
    // line is real, which strings the innermost centres into one continuous path.
    gfx_line_aa(f, b->fractal_prev.x, b->fractal_prev.y, b->fractal_cur.x, b->fractal_cur.y, q5r_white, 255, 0);
    b->fractal_prev = b->fractal_cur;
  }
}
}  // namespace

// Treats the 240 records as 16 chains of 15 rings, where index i is row i % 15 of chain i / 15.
// Each launch places one ring left of the centre, which then drifts left until x is negative. The
// right half is a mirror image made while drawing.
int32_t q5r_draw_ring_chains(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t w = screen_width, h = screen_height;
  const int32_t rh = h / 120;
  if (launch) {
    const int32_t i = std::clamp(q5r_chain_cursor, 0, 239);
    q5r_chain_ring& c = b->chain_rings[i];
    c.x = b->centre_x - 32;
    // Spreads the rows over the height: with h = 480 they start at 16 and lie 33 apart, the last
    // at 478.
    c.y = h / 30 + ((h + 16) / 15) * (i % 15);
    c.speed = gfx_rand() % 5 + 1;
    q5r_chain_cursor = (i + 1) % 240;
  }
  for (int32_t s = 0; s < steps; ++s) {
    bool any = false;
    for (q5r_chain_ring& c : b->chain_rings)
      if (c.x >= 0) {
        c.x -= w * c.speed / 640;
        any = true;
      }
    if (!any) break;  // nothing left to move
  }
  for (int32_t c = 0; c < 16; ++c) {
    // Starts afresh for each chain, so separate chains are never joined. Idle rings are skipped
    // and the link runs on to the next live row.
    bool have_prev = false;
    int32_t px = 0, py = 0;
    for (int32_t t = 0; t < 15; ++t) {
      const q5r_chain_ring& r = b->chain_rings[c * 15 + t];
      if (r.x < 0) continue;
      if (have_prev) {
        gfx_line_aa_step(f, px, py, r.x, r.y - rh, 2, q5r_pink, 255, 0);
        gfx_line_aa_step(f, w - 1 - px, py, w - 1 - r.x, r.y - rh, 2, q5r_pink, 255, 0);
      }
      gfx_ring_aa(f, r.x, r.y, rh, q5r_pink, 255);
      gfx_ring_aa(f, w - 1 - r.x, r.y, rh, q5r_pink, 255);
      px = r.x;
      // The next link leaves from the bottom of this ring and ends at the top of the following
      // one.
      py = r.y + rh;
      have_prev = true;
    }
  }
  // Never ends by itself; the slot runs until a record clears its active flag.
  return 1;
}

int32_t q5r_draw_ring_fractal(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  if (launch) {
    q5r_fractal_size = 0.0f;
    q5r_fractal_growth = 8.0f;
    q5r_fractal_divisor = 4.0f;
    // Alternates the direction of rotation from launch to launch. The angle itself carries over.
    q5r_fractal_turn = 1 - q5r_fractal_turn;
  }
  // Never launched: there is no figure (and no divisor) to draw.
  if (!(q5r_fractal_divisor > 0.0f)) return 0;
  for (int32_t s = 0; s < steps; ++s) {
    if (q5r_fractal_divisor > 2.0f) q5r_fractal_divisor = static_cast<float>(q5r_fractal_divisor - 0.025);
    const float g = q5r_fractal_growth;
    q5r_fractal_size = q5r_fractal_size + g;
    // Growth falls from 8 to 5 in six steps, by which time the size is 40.5. At 5 a step it then
    // passes 400 on step 78, where the figure ends, with the divisor near 2.05.
    if (g > 5.0f) q5r_fractal_growth = g - 0.5f;
  }
  for (int32_t s = 0; s < steps; ++s)
    q5r_fractal_angle = static_cast<float>(q5r_fractal_turn ? q5r_fractal_angle - 0.005 : q5r_fractal_angle + 0.005);
  const int32_t cx = b->centre_x, cy = b->centre_y;
  // Sizes are in units of a 480-line screen and scaled to the real height here.
  const int32_t r = static_cast<int32_t>(static_cast<float>(screen_height) * q5r_fractal_size / 480.0f);
  b->fractal_prev = {cx, cy};
  gfx_ring_aa(f, cx, cy, r, q5r_green, 255);
  const float q = static_cast<float>(r) / q5r_fractal_divisor;
  const int32_t r1 = static_cast<int32_t>(q);
  const float d = static_cast<float>(r) - q;
  const float angle = q5r_fractal_angle;
  for (float t = 0.0f; t < 6.283185306; t = static_cast<float>(t + 2.094395102)) {
    const double a = t + angle;
    b->fractal_cur = {static_cast<int32_t>(std::sin(a) * d + cx), static_cast<int32_t>(std::cos(a) * d + cy)};
    // Five levels below the outer ring make 3 * 121 + 1 = 364 rings a frame.
    q5r_fractal_branch_at(b, f, b->fractal_cur.x, b->fractal_cur.y, r1, angle, q5r_fractal_divisor, 5);
    gfx_line_aa(f, b->fractal_prev.x, b->fractal_prev.y, b->fractal_cur.x, b->fractal_cur.y, q5r_white, 255, 0);
    b->fractal_prev = b->fractal_cur;
  }
  return q5r_fractal_size < 400.0f;
}

void q5r_draw_burst_arm(const q5r_block* b, uint32_t* f, float angle, float step, float length, float start,
                        const uint8_t* col) {
  const int32_t h = screen_height;
  const uint32_t packed = uint32_t{col[0]} << 16 | uint32_t{col[1]} << 8 | col[2];
  float d = start, a = angle;
  const float end = length + start;
  // A negative length skips the loop and leaves just the tip ring.
  while (d < end) {
    // The sines of a float angle in double: std::sin(float) would round them to float.
    const double s = std::sin(double{a}), c = std::cos(double{a});
    const float px = static_cast<float>(b->centre_x + s * d);
    const float py = static_cast<float>(b->centre_y + c * d);
    const float x0f = std::floor(px), y0f = std::floor(py);
    const int32_t x0 = static_cast<int32_t>(x0f), y0 = static_cast<int32_t>(y0f);
    const float u = px - x0f, v = py - y0f;
    // Spreads each sample over four pixels by its fractional position, with weights summing to at
    // most 127. For u = 0.25 and v = 0.5 the alphas are 47, 15, 47 and 15.
    const float wx0 = (1.0f - u) * 127.0f, wx1 = u * 127.0f;
    gfx_put_pixel_alpha(f, x0, y0, packed, static_cast<int32_t>((1.0f - v) * wx0));
    gfx_put_pixel_alpha(f, x0 + 1, y0, packed, static_cast<int32_t>((1.0f - v) * wx1));
    gfx_put_pixel_alpha(f, x0, y0 + 1, packed, static_cast<int32_t>(wx0 * v));
    gfx_put_pixel_alpha(f, x0 + 1, y0 + 1, packed, static_cast<int32_t>(wx1 * v));
    d = static_cast<float>(d + 0.2);
    a = a + step;
  }
  const float rr = d + static_cast<float>(h / 120);
  // Twenty more steps of 0.2 pixel are 4 pixels, the tip's radius at 480 lines, so the ring's
  // centre continues the arm's curve.
  const float a2 = a + 20.0f * step;
  const uint8_t tip[3] = {col[0], col[1], 0};
  gfx_ring_aa(f, static_cast<int32_t>(b->centre_x + std::sin(double{a2}) * rr),
              static_cast<int32_t>(b->centre_y + std::cos(double{a2}) * rr), h / 120, tip, 255);
}

int32_t q5r_draw_ray_burst(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps, int32_t size) {
  const int32_t h = screen_height;
  // The table's length factor, bounded so every arm ends.
  const int32_t len = std::clamp(size, -200, 200);
  // A launch while the fade is 32 or more is ignored, so a bright burst is not cut short.
  if (launch && q5r_burst_fade < 32) {
    float ab[16];
    for (int32_t k = 0; k < 8; ++k) {
      ab[2 * k] = static_cast<float>(gfx_rand() % 256) * 0.001953125f;
      ab[2 * k + 1] = static_cast<float>(static_cast<float>(gfx_rand() % 128) / 3200.0f - 0.02);
    }
    for (int32_t i = 0; i < 32; ++i) {
      q5r_burst_arm& arm = b->burst_arms[i];
      // 32 arms at this spacing fill the full circle.
      arm.angle = static_cast<float>(i * 0.1963495408125);
      arm.spin = (q5r_burst_count & 1) ? -0.005f : 0.005f;
      // Bends repeat every eight arms and bend speeds every four, which gives the burst its
      // rotational symmetry.
      arm.bend = ab[2 * (i % 8)];
      arm.bend_speed = ab[2 * (i % 4) + 1];
      arm.length = static_cast<float>(gfx_rand() % 50 + 80);
    }
    ++q5r_burst_count;
    q5r_burst_radius = static_cast<float>(h / 8);
    q5r_burst_fade = 256;
  }
  if (steps > 0) {
    // From 256 at 4 a step, a burst lasts 64 steps.
    for (int32_t s = 0; s < steps && q5r_burst_fade > 0; ++s) q5r_burst_fade -= 4;
    if (q5r_burst_fade < 0) q5r_burst_fade = 0;
    for (q5r_burst_arm& arm : b->burst_arms)
      for (int32_t s = 0; s < steps; ++s) {
        arm.angle += arm.spin;
        arm.bend += arm.bend_speed;
      }
  }
  const int32_t cx = b->centre_x, cy = b->centre_y;
  gfx_ring_aa_random_octants(f, cx, cy, static_cast<int32_t>(q5r_burst_radius), q5r_burst_fade, q5r_white, 255);
  const int32_t k = h * 64 / 480;
  // The lower bound prevents a division by zero on very small heights.
  const int32_t dd = std::max(1, h * 500 / 480);
  for (const q5r_burst_arm& arm : b->burst_arms) {
    // The fade acts as a probability: at 256 each arm is drawn, at 128 about half of them flicker
    // in, at 0 none.
    if (gfx_rand() % 255 >= q5r_burst_fade) continue;
    const float t = static_cast<float>(std::sin(double{arm.bend}) / dd);
    // With h = 480, size 112 and arm length 100 this is 100 + 64 = 164 pixels. Size 0, as set by a
    // key press, leaves the base of 64.
    const float radial = static_cast<float>(h) * ((arm.length * static_cast<float>(len)) / 112.0f) / 480.0f +
                         static_cast<float>(k);
    q5r_draw_burst_arm(b, f, arm.angle, t, radial, q5r_burst_radius, q5r_white);
  }
  return q5r_burst_fade != 0;
}

int32_t q5r_draw_rising_beads(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t w = screen_width, h = screen_height;
  // Reset does not set this index, so it is bounded before use as a subscript.
  b->bead_next = std::clamp(b->bead_next, 0, 63);
  if (launch) {
    const int32_t m = w / 64;
    const int32_t span = std::max(1, w - 2 * m);
    b->bead_x[b->bead_next] = m + gfx_rand() % span;
    // With h = 480 a bead starts at 470 and rises 8 a step, so it turns negative, and thus idle,
    // after 59 steps.
    b->bead_y[b->bead_next] = h - h / 48;
    b->bead_next = (b->bead_next + 1) % 64;
  }
  const int32_t rise = h / 60;
  for (int32_t j = 0; j < 64; ++j)
    for (int32_t s = 0; s < steps && b->bead_y[j] >= 0; ++s) {
      b->bead_y[j] -= rise;
      // Below 60 lines the rise is zero, and further passes would change nothing.
      if (rise <= 0) break;
    }
  const int32_t rho = h / 120;
  bool have_prev = false;
  int32_t px = 0, py = 0;
  for (int32_t q = 0; q < 64; ++q) {
    // Starting just past bead_next follows launch order, so links join beads launched one after
    // another; bead_next itself comes last.
    const int32_t j = (b->bead_next + 1 + q) % 64;
    if (b->bead_y[j] < 0) continue;
    gfx_ring_aa(f, b->bead_x[j], b->bead_y[j], rho, q5r_pink, 255);
    if (have_prev) gfx_line_aa_step(f, px, py, b->bead_x[j], b->bead_y[j] - rho, 2, q5r_pink, 255, 0);
    px = b->bead_x[j];
    py = b->bead_y[j] + rho;
    have_prev = true;
  }
  return 1;
}

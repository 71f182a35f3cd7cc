// q5r kinds 5 (spiral), 1 (cell trail), 2 (pinwheel tunnel) and 3 (drifting rings): the first
// four of the draw order, so every other figure draws over them.
#include <cmath>

#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/rings.h"
#include "sources/productions/q5r/q5r.h"

// Draws four figures into a frame. Each call takes a launch flag that starts something new and a
// step count that advances it before drawing. Fades, phases and counters live in these globals,
// while pinwheels, rings and the shared spot live in the q5r_block. The cell trail writes the spot
// at its far end and a new drifting ring starts there, so the trail has to be drawn before the
// rings.
int32_t q5r_spiral_fade = 0;
float q5r_spiral_phase = 0.0f;
int32_t q5r_trail_start = 0, q5r_trail_fade = 0;
int32_t q5r_pinwheel_next = 0, q5r_pinwheel_steps = 0;
float q5r_pinwheel_turn = 0.0f;

int32_t q5r_draw_spiral(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  if (launch) q5r_spiral_fade = 32;
  for (int32_t i = 0; i < steps; ++i) {
    q5r_spiral_phase = static_cast<float>(q5r_spiral_phase - 0.11);
    // Integer division rounds down, so the fade reaches 0 instead of sticking at 1: 32, 29, 26, 23
    // and so on, black after 20 steps.
    q5r_spiral_fade = q5r_spiral_fade * 233 / 255;
  }
  const double p = q5r_spiral_phase;
  const int32_t r0 = screen_width * 100 / 640;
  const int32_t g = screen_height / 160;
  const uint8_t col[3] = {static_cast<uint8_t>(4 * q5r_spiral_fade), 0,
                          static_cast<uint8_t>(5 * q5r_spiral_fade)};
  const double cx = b->centre_x, cy = b->centre_y;
  gfx_line_aa(f, static_cast<int32_t>(cx + std::sin(p) * r0),
              static_cast<int32_t>(cy + std::cos(p) * r0), b->centre_x, b->centre_y, col, 255, 0);
  double a = p;
  float d = static_cast<float>(r0);
  int32_t u = 3;
  // Five turns in about 158 segments. A segment ends at radius d + u but the next starts at d + g,
  // and u keeps growing, so the ends overshoot more and more: at a height of 480 g is 3, the first
  // segment joins and the second overshoots by 1.
  do {
    const float e = static_cast<float>(u) + d;
    gfx_line_aa(f, static_cast<int32_t>(cx + std::sin(a) * d),
                static_cast<int32_t>(cy + std::cos(a) * d),
                static_cast<int32_t>(cx + std::sin(a + 0.2) * e),
                static_cast<int32_t>(cy + std::cos(a + 0.2) * e), col, 255, 0);
    a = static_cast<float>(a + 0.2);
    ++u;
    d = d + static_cast<float>(g);
  } while (a < p + 31.41592653);
  return q5r_spiral_fade != 0;
}

int32_t q5r_draw_cell_trail(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t total = b->cell_total;
  if (total <= 0 || total > q5r_cell_count) return 0;  // no cell list yet
  if (launch) {
    q5r_trail_start = (q5r_trail_start + 200) % total;
    q5r_trail_fade = 32;
  }
  for (int32_t i = 0; i < steps; ++i) {
    if (q5r_trail_fade) --q5r_trail_fade;
    q5r_trail_start = (q5r_trail_start + 1) % total;
  }
  // Matters when neither a launch nor a step has wrapped the start, which may then stem from a
  // longer cell list.
  if (q5r_trail_start < 0 || q5r_trail_start >= total) q5r_trail_start = 0;
  const uint8_t col[3] = {static_cast<uint8_t>(6 * q5r_trail_fade), 0, 0};
  for (int32_t i = q5r_trail_start; i < q5r_trail_start + 300; ++i) {
    const q5r_point& p = q5r_cells[i % total];
    const q5r_point& q = q5r_cells[(i % total + 1) % total];
    gfx_line_aa(f, p.x, p.y, q.x, q.y, col, 255, 0);
  }
  const q5r_point& end = q5r_cells[(q5r_trail_start + 300) % total];
  b->spot_x = end.x;
  b->spot_y = end.y;
  return q5r_trail_fade != 0;
}

int32_t q5r_draw_pinwheel_tunnel(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t w = screen_width, h = screen_height;
  // A launch is dropped until more than eight steps have passed since the last accepted one. An
  // accepted launch overwrites the oldest slot, even a live one.
  if (launch && q5r_pinwheel_steps > 8) {
    const int32_t i = q5r_pinwheel_next;
    const double t = q5r_pinwheel_turn;
    q5r_pinwheel& pw = b->pinwheels[i];
    for (int32_t k = 0; k < 16; ++k) {
      // Counting from k - i puts the long points, radius 15 where i + k is odd, at the same angles
      // in every slot. Only the turn, pi/32 per launch or a quarter of the vertex spacing, rotates
      // one pinwheel against the last.
      const double angle = (k - i) * 0.392699081625 + t;
      const double m = ((i + k) & 1) ? 15.0 : 10.0;
      pw.shape_x[k] = static_cast<float>(std::sin(angle) * m);
      pw.shape_y[k] = static_cast<float>(std::cos(angle) * m);
    }
    pw.live = 1;
    pw.scale = 1.0f;
    pw.rate = 0.15f;
    q5r_pinwheel_next = (i + 1) % 16;
    q5r_pinwheel_turn = static_cast<float>(t + 0.09817477040625);
    q5r_pinwheel_steps = 0;
  }
  if (steps > 0) {
    // Counts past any show's length stop short of wrapping.
    if (q5r_pinwheel_steps < (1 << 30)) q5r_pinwheel_steps += steps;
    for (q5r_pinwheel& pw : b->pinwheels)
      for (int32_t s = 0; s < steps; ++s)
        pw.scale = pw.scale + static_cast<float>(h) * pw.rate / 480.0f;
  }
  const float m = static_cast<float>(h * 256 / 480);
  const float cx = static_cast<float>(b->centre_x), cy = static_cast<float>(b->centre_y);
  int32_t live = 0;
  for (q5r_pinwheel& pw : b->pinwheels) {
    for (int32_t k = 0; k < 16 && pw.live; ++k) {
      const float x = pw.shape_x[k] * pw.scale + cx;
      const float y = pw.shape_y[k] * pw.scale + cy;
      // One vertex outside the frame plus margin retires the whole pinwheel. The negated test also
      // catches NaN, and it bounds the values cast to int below.
      if (!(x >= -m && x < static_cast<float>(w) + m && y >= -m && y < static_cast<float>(h) + m))
        pw.live = 0;
    }
    live += pw.live != 0;
  }
  // Up to six live pinwheels draw every line at step 3. With 16, s is 8 and gap is 5, so a line is
  // left out when the draw gives 0 to 5.
  int32_t s = (live + 1) / 2;
  if (s < 3) s = 3;
  const int32_t gap = s - 3;
  auto line = [&](const q5r_point& p, const q5r_point& q) {
    if (s > 3 && gfx_rand() % 8 <= gap) return;
    gfx_line_aa_step(f, p.x, p.y, q.x, q.y, s, q5r_blue, 255, 0);
  };
  q5r_point prev[16];
  bool have_prev = false;
  for (int32_t q = 0; q < 16; ++q) {
    const int32_t i = (q5r_pinwheel_next + q) % 16;
    const q5r_pinwheel& pw = b->pinwheels[i];
    if (!pw.live) continue;
    q5r_point pt[16];
    for (int32_t k = 0; k < 16; ++k)
      pt[k] = {static_cast<int32_t>(pw.shape_x[k] * pw.scale + cx),
               static_cast<int32_t>(pw.shape_y[k] * pw.scale + cy)};
    for (int32_t k = 0; k < 16; ++k)
      if ((i + k) & 1) line(pt[k], pt[(k + 1) % 16]);
    if (have_prev)
      for (int32_t u = 0; u < 16; ++u) line(prev[(u + 1) % 16], pt[u]);
    for (int32_t k = 0; k < 16; ++k) prev[k] = pt[k];
    have_prev = true;
  }
  return 1;
}

int32_t q5r_draw_drift_rings(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps) {
  const int32_t w = screen_width, h = screen_height;
  // Drift multiplies the offset from the centre and 0 never grows, so a ring right on the centre
  // would hold its slot for good.
  if (b->spot_x == b->centre_x) ++b->spot_x;
  if (b->spot_y == b->centre_y) --b->spot_y;
  if (launch) {
    // Searching from a random slot means the amber links, which follow slot order, need not follow
    // launch order. With all 64 slots taken the launch is dropped.
    const int32_t e0 = gfx_rand() % 64;
    for (int32_t j = 0; j < 64; ++j) {
      const int32_t e = (e0 + j) % 64;
      if (b->drift_age[e] != -1) continue;
      b->drift_x[e] = b->spot_x;
      b->drift_y[e] = b->spot_y;
      b->drift_age[e] = 0;
      gfx_ring_aa(f, b->spot_x, b->spot_y, h / 15, q5r_white, 255);
      break;
    }
  }
  for (int32_t e = 0; e < 64; ++e) {
    if (b->drift_age[e] < 0) continue;
    if (steps > 0) b->drift_age[e] += steps;
    const int64_t g = int64_t{b->drift_age[e]} + 256;
    // The offset is scaled again on every call, so the drift speeds up: 100 at age 64 becomes 100
    // * 320 / 256 = 125, and at age 65 that becomes 156. The 64-bit result is checked against the
    // frame before it is narrowed.
    const int64_t x = (int64_t{b->drift_x[e]} - b->centre_x) * g / 256 + b->centre_x;
    const int64_t y = (int64_t{b->drift_y[e]} - b->centre_y) * g / 256 + b->centre_y;
    if (x < 0 || x >= w || y < 0 || y >= h) {
      b->drift_age[e] = -1;
      continue;
    }
    b->drift_x[e] = static_cast<int32_t>(x);
    b->drift_y[e] = static_cast<int32_t>(y);
  }
  int32_t last = -1;
  for (int32_t e = 0; e < 64; ++e) {
    if (b->drift_age[e] < 0) continue;
    const int32_t r = static_cast<int32_t>((int64_t{b->drift_age[e]} / 8 + 4) * h / 480);
    gfx_ring_aa(f, b->drift_x[e], b->drift_y[e], r, q5r_white, 255);
    if (last >= 0)
      gfx_line_aa(f, b->drift_x[last], b->drift_y[last], b->drift_x[e], b->drift_y[e], q5r_amber, 255, 0);
    last = e;
  }
  return 1;
}

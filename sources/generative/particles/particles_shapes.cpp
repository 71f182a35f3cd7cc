// Confetti shapes on the double-size canvas: the tumbling flake with its hit test against the
// anniversary picture, and the curly streamer.
#include <cmath>

#include "core/clock.h"
#include "gfx/polyfill.h"
#include "sources/generative/particles/particles.h"

namespace {
// The sines and cosines of a shape's three turns: the same for every point of the shape.
struct tumble_turns {
  // First letter s or c is sine or cosine; the second is t for tilt, s for spin, r for roll.
  double st, ct, ss, cs, sr, cr;
};
// Takes spin first but fills the struct tilt first, so the initialiser must keep the field order,
// not the parameter order.
tumble_turns turns_of(float spin, float tilt, float roll) {
  return {std::sin(static_cast<double>(tilt)), std::cos(static_cast<double>(tilt)),
          std::sin(static_cast<double>(spin)), std::cos(static_cast<double>(spin)),
          std::sin(static_cast<double>(roll)), std::cos(static_cast<double>(roll))};
}
// Three plane rotations in a fixed order: tilt turns X against Z, spin turns that result against
// Y, and roll turns the remaining pair in the canvas plane. The depth left after the spin is never
// computed, so the projection has no perspective. With all angles zero, U = Z, V = X and P = Y,
// and the point comes out as (X, Y).
void tumble(const tumble_turns& t, float X, float Y, float Z, float* ox, float* oy) {
  const float U = static_cast<float>(X * t.st + Z * t.ct);
  const float V = static_cast<float>(X * t.ct - Z * t.st);
  const float P = static_cast<float>(U * t.ss + Y * t.cs);
  *ox = static_cast<float>(V * t.cr + P * t.sr);
  *oy = static_cast<float>(P * t.cr - V * t.sr);
}
}  // namespace

// Works out all six sines and cosines for a single point; loops over a shape call turns_of once
// instead.
void particles_tumble(float X, float Y, float Z, float spin, float tilt, float roll, float* ox,
                      float* oy) {
  tumble(turns_of(spin, tilt, roll), X, Y, Z, ox, oy);
}

void particles_flake_points_ref(int32_t variant, float x, float y, float size, float spin, float tilt,
                            float roll, poly_point* pts) {
  const float R = 2.0f * size;
  const float scale = variant ? 1.25f : 1.0f;
  // The offset is added to even corners and taken from odd ones. At 18 degrees, the corners sit at
  // 18, 72, 198 and 252 degrees plus spin, so the variant is an oblong where the plain flake is a
  // square.
  const float offset = variant ? 0.3141592741f : 0.0f;
  const tumble_turns turns = turns_of(spin, tilt, roll);
  for (int i = 0; i < 4; ++i) {
    const float angle = static_cast<float>(i) * 1.5707963265f + spin + (i % 2 ? -offset : offset);
    const float X = static_cast<float>(std::sin(static_cast<double>(angle)) * R * scale);
    const float Y = static_cast<float>(std::cos(static_cast<double>(angle)) * R * scale);
    float ox, oy;
    tumble(turns, X, Y, 0.0f, &ox, &oy);
    pts[i] = {x + ox, y + oy};
  }
}

void particles_flake_colour(const uint8_t* colour, int32_t stick_ms, const uint8_t* target, uint8_t* rgb) {
  rgb[0] = colour[0], rgb[1] = colour[1], rgb[2] = colour[2];
  // A stick_ms of 0 means not stuck, and the piece keeps its own colour.
  if (stick_ms != 0 && target) {
    const int64_t since = static_cast<int64_t>(eng_time_ms) - stick_ms;
    // Fades over two seconds in 256ths: 500 ms gives k = 64, so 200 heading for 100 becomes 200 +
    // (-6400 >> 8) = 175.
    const int64_t k = since <= 2000 ? (since * 256) / 2000 : 256;
    for (int ch = 0; ch < 3; ++ch) {
      const int64_t v = colour[ch] + (((int64_t{target[ch]} - colour[ch]) * k) >> 8);  // rounded down
      // With k from 0 to 256 the blend stays between the two colours; the clamp matters when
      // stick_ms lies ahead of the clock and k goes negative.
      rgb[ch] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

// Returns 1 only if all four corners and the centre lie on non-white picture pixels. On any other
// outcome target is left as it was.
int particles_flake_hit(const poly_point* pts, float size, int32_t cw, int32_t ch, uint8_t* target,
                        const image* hit) {
  // Written as a negated test so that a NaN size is turned away too; sizes up to 15 pass.
  if (!(2.0f * size <= 30.0f)) return 0;
  const poly_point probes[5] = {pts[0], pts[1], pts[2], pts[3],
                                {(pts[0].x + pts[1].x + pts[2].x + pts[3].x) * 0.25f,
                                 (pts[0].y + pts[1].y + pts[2].y + pts[3].y) * 0.25f}};
  if (!hit || !hit->pixels || hit->kind != 2) return 0;
  uint32_t under = 0;
  for (const poly_point& q : probes) {
    // Converting a NaN or out-of-range float to int32_t is undefined, so such points must be
    // dropped before the cast.
    if (!(q.x > -2147483648.0f && q.x < 2147483647.0f && q.y > -2147483648.0f && q.y < 2147483647.0f))
      return 0;
    const int32_t px = static_cast<int32_t>(q.x), py = static_cast<int32_t>(q.y);
    // The probe must fall inside both the canvas and the picture, whose sizes may differ.
    if (px < 0 || py < 0 || px >= cw || py >= ch || px >= hit->width || py >= hit->height) return 0;
    const uint32_t v = reinterpret_cast<const uint32_t*>(hit->pixels)[static_cast<int64_t>(py) * hit->width + px];
    if (v == 0xFFFFFFFFu) return 0;
    // Overwritten by each probe, so it ends as the pixel under the centre, the last one in the
    // list.
    under = v;
  }
  if (target) {
    target[0] = static_cast<uint8_t>(under >> 16);
    target[1] = static_cast<uint8_t>(under >> 8);
    target[2] = static_cast<uint8_t>(under);
  }
  return 1;
}

// The colour is worked out before the hit test writes target, so a newly found colour can show
// only from a later call. Without canvas pixels the fill is skipped, yet the hit test still runs.
int particles_draw_flake(const particles_canvas_ref& c, const uint8_t* colour, int32_t variant,
                         float x, float y, float size, int32_t stick_ms, uint8_t* target,
                         float spin, float tilt, float roll, uint8_t opacity, const image* hit) {
  poly_point pts[4];
  particles_flake_points_ref(variant, x, y, size, spin, tilt, roll, pts);
  uint8_t rgb[3];
  particles_flake_colour(colour, stick_ms, target, rgb);
  if (c.px) gfx_fill_polygon_sized(c.px, c.w, c.h, rgb, pts, 4, opacity);
  return particles_flake_hit(pts, size, c.w, c.h, target, hit);
}

void particles_streamer_points_ref(int32_t index, float x, float y, float size, float spin, float tilt,
                                   float roll, poly_point* pts) {
  const float R = 2.0f * size;
  const int32_t p = index < 0 ? 0 : index;
  // Half a turn takes 8 to 11 points depending on index: index 0 steps by pi / 8, so its 32 points
  // wind almost twice round.
  const float step = static_cast<float>(3.141592653 / (p % 4 + 8));
  float ring_x[32], ring_y[32];
  for (int k = 0; k < 32; ++k) {
    const float angle = static_cast<float>(k) * step + spin;
    ring_x[k] = static_cast<float>(R * std::sin(static_cast<double>(angle)));
    ring_y[k] = static_cast<float>(R * std::cos(static_cast<double>(angle)));
  }
  particles_streamer_from_ring(index, x, y, spin, tilt, roll, ring_x, ring_y, pts);
}

// Both ring arrays must hold 32 entries and pts must have room for 64. The ring carries the size,
// while index here sets only the climb per point, from 4 to 11.5.
void particles_streamer_from_ring(int32_t index, float x, float y, float spin, float tilt, float roll,
                                  const float* ring_x, const float* ring_y, poly_point* pts) {
  const int32_t p = index < 0 ? 0 : index;
  const float rise = static_cast<float>(p % 16) * 0.5f + 4.0f;
  const tumble_turns turns = turns_of(spin, tilt, roll);
  // The way back (points 32 .. 63) walks the same angles as the way out, 8 higher.
  for (int j = 0; j < 64; ++j) {
    // Point 32 turns back at k = 31 and point 63 ends at k = 0, which makes the outline one closed
    // ribbon. With a rise of 4, point 31 has Z = 124, point 32 has 132 and point 63 has 8.
    const int k = j < 32 ? j : 63 - j;
    const float Z = rise * static_cast<float>(k) + (j < 32 ? 0.0f : 8.0f);
    float ox, oy;
    tumble(turns, ring_x[k], ring_y[k], Z, &ox, &oy);
    pts[j] = {x + ox, y + oy};
  }
}

// Unlike the flake, a streamer has no hit test and no fade: the colour goes to the fill unchanged.
void particles_draw_streamer(const particles_canvas_ref& c, const uint8_t* colour, int32_t index,
                             float x, float y, float size, float spin, float tilt, float roll,
                             uint8_t opacity) {
  poly_point pts[64];
  particles_streamer_points_ref(index, x, y, size, spin, tilt, roll, pts);
  if (c.px) gfx_fill_polygon_sized(c.px, c.w, c.h, colour, pts, 64, opacity);
}

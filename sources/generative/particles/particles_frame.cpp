// The composition in bands of rows: each piece's corners, rows, colour and hit test in bands of
// pieces, the frame's list of fills recorded in drawing order (colours and the sticking rule as
// the plain form has them), then strips of canvas rows drawn from white to their reduced rows
// of the frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "gfx/blit.h"
#include "gfx/polyfill.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/generative/particles/particles.h"
#include "sources/generative/particles/particles_kernels.h"

namespace {
// One fill of the list: its corners, the canvas rows it may touch, colour and opacity. Four
// corners are kept in the fill itself: the strips walk the list in order, while the pieces'
// corners lie in depth order all over a large array (a cache miss a fill and strip).
struct fill {
  const poly_point* pts;  // corners when n != 4
  poly_point quad[4];
  int32_t n;
  int32_t y0, y1;  // rows y0 .. y1
  uint8_t rgb[3];
  uint8_t opacity;
};

// What a piece's shape is this frame, the same in both passes: the rows its fill touches
// (none: y0 > y1), its palette colour, and the hit test's answer with the colour under it.
struct shape {
  int32_t y0, y1;
  uint8_t rgb[3];
  uint8_t hit;
  uint8_t under[3];
};

// Frame rows a strip holds.
constexpr int32_t kStripRows = 8;

// The frame's shapes, list and order, kept between frames (one set of pieces for all rows).
struct frame_store {
  std::vector<int32_t> order;
  std::vector<poly_point> piece_pts, streamer_pts, flake_pts;
  std::vector<shape> shapes, flakes;
  std::vector<fill> fills;
  // The fills touching each strip, in list order: strip s's are at[first[s] .. first[s + 1]).
  std::vector<int32_t> first, at, next;
};
frame_store store;

struct frame_job {
  particles_canvas_ref c;
  uint32_t* frame;
  int32_t elapsed;
  bool pieces;
  int32_t flakes;      // white flakes drawn (their fills come first in the list)
  float flake_scale;
  int32_t pass1_end;   // fills of the first pass end here; the second pass's follow
  bool reveal;
  uint8_t table[256];
};

// The rows a fill of a W x H canvas writes, as the filler finds them; y0 > y1 when it writes
// none. Within 2^20 of the origin a crossing lies between its edge's ends but for roundings
// below half a pixel: corners all 2 pixels right of the canvas give spans starting past it,
// all left of x = 0 spans ending at 0 or before, which the filler skips.
void rows_of(const poly_point* pts, int32_t n, int32_t W, int32_t H, int32_t* y0, int32_t* y1) {
  *y0 = 1, *y1 = 0;
  float ymin = pts[0].y, ymax = pts[0].y, xmin = pts[0].x, xmax = pts[0].x;
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return;
    ymin = std::min(ymin, pts[i].y);
    ymax = std::max(ymax, pts[i].y);
    xmin = std::min(xmin, pts[i].x);
    xmax = std::max(xmax, pts[i].x);
  }
  if (ymax < 0.0f || ymin >= static_cast<float>(H)) return;
  if ((xmin >= static_cast<float>(W) + 2.0f || xmax < 0.0f) && xmin > -1048576.0f && xmax < 1048576.0f) return;
  *y0 = ymin < 0.0f ? 0 : static_cast<int32_t>(ymin);
  *y1 = ymax >= static_cast<float>(H - 1) ? H - 1 : static_cast<int32_t>(ymax);
}

// Whether every corner of a shape lies more than two pixels outside a W x H canvas, its corners
// within `reach` of its centre (x, y): then it fills no row and its hit test fails, and its
// corners are not worked out. A turn keeps lengths; the margins cover the float roundings. Far
// or non-finite centres and reaches are left to the whole work.
bool surely_outside(float x, float y, double reach, int32_t W, int32_t H) {
  if (!(std::fabs(x) < 5.0e5f && std::fabs(y) < 5.0e5f && reach < 1.0e5)) return false;
  const double r = reach * 1.01 + 4.0, X = x, Y = y;
  return Y + r < 0.0 || Y - r >= H + 2.0 || X + r < 0.0 || X - r >= W + 2.0;
}

// The address of the hit picture's pixel under a corner, null when the corner is off it.
const uint32_t* probe_at(const poly_point& q, const image& hit) {
  if (!hit.pixels || !(q.x >= 0.0f && q.y >= 0.0f && q.x < static_cast<float>(hit.width) &&
                       q.y < static_cast<float>(hit.height)))
    return nullptr;
  return reinterpret_cast<const uint32_t*>(hit.pixels) +
         (int64_t{static_cast<int32_t>(q.y)} * hit.width + static_cast<int32_t>(q.x));
}

// Pieces first .. end - 1, then the white flakes past the pieces.
void shapes_band(void* ctx, int32_t first, int32_t end) {
  const frame_job& j = *static_cast<const frame_job*>(ctx);
  // Flakes whose hit test waits for its pixels to arrive, in a ring.
  constexpr int32_t kLag = 16;
  int32_t waiting[kLag];
  int32_t pushed = 0, tested = 0;
  const auto hit_test = [&](int32_t p) {
    const particles_piece& q = particles_pieces[p];
    shape& s = store.shapes[size_t(p)];
    const float size = std::clamp(10.0f + q.z, 1.0f, 40.0f);
    s.hit = static_cast<uint8_t>(
        particles_flake_hit(&store.piece_pts[size_t(p) * 4], size, j.c.w, j.c.h, s.under, &particles_img.hit));
  };
  for (int32_t i = first; i < end; ++i) {
    if (i < particles_count) {
      if (!j.pieces) continue;
      const particles_piece& q = particles_pieces[i];
      shape& s = store.shapes[size_t(i)];
      const float size = std::clamp(10.0f + q.z, 1.0f, 40.0f);
      const float spin = static_cast<float>(q.angle_a + (q.x * 10.0f) * 3.141592653 / j.c.w);
      const float tilt = static_cast<float>(i * 1.134 + q.angle_a);
      const float roll = static_cast<float>((q.angle_b + q.angle_a) * 0.5);
      particles_piece_colour(i, s.rgb);
      s.hit = 0;
      // A streamer's corners: its ring of radius 2 size and its rise, 31 steps and 8 more.
      const double reach =
          i % 32 == 0 ? 2.0 * size + (0.5 * (i % 16) + 4.0) * 31.0 + 8.0 : 2.0 * size * (i % 2 ? 1.25 : 1.0);
      if (surely_outside(q.x, q.y, reach, j.c.w, j.c.h)) {
        s.y0 = 1, s.y1 = 0;
      } else if (i % 32 == 0) {
        poly_point* pts = &store.streamer_pts[size_t(i / 32) * 64];
        particles_streamer_points(i, q.x, q.y, size, spin, tilt, roll, pts);
        rows_of(pts, 64, j.c.w, j.c.h, &s.y0, &s.y1);
      } else {
        poly_point* pts = &store.piece_pts[size_t(i) * 4];
        particles_flake_points(i % 2, q.x, q.y, size, spin, tilt, roll, pts);
        rows_of(pts, 4, j.c.w, j.c.h, &s.y0, &s.y1);
        if (2.0f * size <= 30.0f) {  // larger flakes never hit
          // The hit test reads the picture's pixels under the corners a few flakes later, by
          // when they are in the cache (the picture is far larger than it).
          for (int32_t k = 0; k < 4; ++k)
            if (const uint32_t* a = probe_at(pts[k], particles_img.hit)) __builtin_prefetch(a);
          if (pushed - tested == kLag) hit_test(waiting[tested++ % kLag]);
          waiting[pushed++ % kLag] = i;
        }
      }
    } else {
      const int32_t k = i - particles_count;
      const particles_piece& w = particles_backdrop[k];
      poly_point* pts = &store.flake_pts[size_t(k) * 4];
      particles_flake_points(k % 2, w.x, w.y, (w.z + 10.0f) * j.flake_scale, w.angle_a, 0.0f, 0.0f, pts);
      rows_of(pts, 4, j.c.w, j.c.h, &store.flakes[size_t(k)].y0, &store.flakes[size_t(k)].y1);
    }
  }
  while (tested < pushed) hit_test(waiting[tested++ % kLag]);
}

void add_fill(const poly_point* pts, int32_t n, const shape& s, const uint8_t* rgb, uint8_t opacity) {
  if (s.y0 > s.y1) return;
  fill& f = store.fills.emplace_back(fill{pts, {}, n, s.y0, s.y1, {rgb[0], rgb[1], rgb[2]}, opacity});
  if (n == 4) std::copy(pts, pts + 4, f.quad);
}

// One piece in one pass, in drawing order: its fill (unless `hidden`), then the sticking rule.
void record_piece(const frame_job& j, int32_t p, uint8_t opacity, bool hidden = false) {
  particles_piece& q = particles_pieces[p];
  const shape& s = store.shapes[size_t(p)];
  if (p % 32 == 0) {
    if (!hidden) add_fill(&store.streamer_pts[size_t(p / 32) * 64], 64, s, s.rgb, opacity);
    return;
  }
  const uint8_t tgt[3] = {q.target_r, q.target_g, q.target_b};
  uint8_t mixed[3];
  particles_flake_colour(s.rgb, q.stick_ms, tgt, mixed);
  if (!hidden) add_fill(&store.piece_pts[size_t(p) * 4], 4, s, mixed, opacity);
  if (!s.hit) return;
  q.target_r = s.under[0], q.target_g = s.under[1], q.target_b = s.under[2];
  if (j.elapsed > 4000 && !q.stuck && --q.countdown == 0) {
    q.stuck = 1;
    q.stick_ms = eng_time_ms;
  }
}

// The list's fills by strip: a fill goes to every strip its rows touch.
void sort_into_strips(int32_t strips) {
  const int32_t strip_h = 2 * kStripRows;
  store.first.assign(size_t(strips) + 1, 0);
  for (const fill& f : store.fills)
    for (int32_t s = f.y0 / strip_h; s <= f.y1 / strip_h; ++s) ++store.first[size_t(s) + 1];
  for (int32_t s = 0; s < strips; ++s) store.first[size_t(s) + 1] += store.first[size_t(s)];
  store.at.resize(size_t(store.first[size_t(strips)]));
  std::vector<int32_t>& next = store.next;
  next.assign(store.first.begin(), store.first.end() - 1);
  for (int32_t k = 0; k < int32_t(store.fills.size()); ++k) {
    const fill& f = store.fills[size_t(k)];
    for (int32_t s = f.y0 / strip_h; s <= f.y1 / strip_h; ++s) store.at[size_t(next[size_t(s)]++)] = k;
  }
}

// A picture blitted at the canvas's corner, only its rows r0 .. r1 - 1.
void blit_rows(const frame_job& j, const image* img, uint8_t opacity, int32_t r0, int32_t r1) {
  gfx_blit_sized(j.c.px + int64_t{r0} * j.c.w, j.c.w, r1 - r0, 0, -r0, -1, -1, img, 0, 0, 1, 0, opacity);
}

// Frame rows y0 .. y1 - 1: canvas rows 2 y0 .. 2 y1 - 1 drawn whole, then reduced.
void draw_strip(const frame_job& j, int32_t strip) {
  const particles_canvas_ref& c = j.c;
  const int32_t y0 = strip * kStripRows, y1 = std::min(y0 + kStripRows, (c.h + 1) / 2);
  const int32_t r0 = 2 * y0, r1 = std::min(2 * y1, c.h);
  gfx_fill_pixels(c.px + int64_t{r0} * c.w, int64_t{r1 - r0} * c.w, 0x00FFFFFFu);
  if (j.elapsed <= 5000)
    blit_rows(j, &particles_img.intro, static_cast<uint8_t>(particles_intro_opacity(j.elapsed)), r0, r1);
  const int32_t* k = store.at.data() + store.first[size_t(strip)];
  const int32_t* end = store.at.data() + store.first[size_t(strip) + 1];
  // The white flakes, then the first pass.
  for (; k < end && *k < j.pass1_end; ++k) {
    const fill& f = store.fills[size_t(*k)];
    gfx_fill_polygon_rows(c.px, c.w, c.h, r0, r1, f.rgb, f.n == 4 ? f.quad : f.pts, f.n, f.opacity);
  }
  if (j.reveal) {
    // The picture's alpha from the mask for the rows this strip shows (the last strip takes the
    // rows below the canvas too, so every row is set as the whole-picture step sets it).
    image& shown = particles_img.shown;
    const int32_t s1 = std::min(r1 == c.h ? shown.height : r1, shown.height);
    if (s1 > r0) {
      const int64_t row = int64_t{r0} * shown.width;
      particles_alpha_from_levels(shown.pixels + row * 4, particles_img.mask.pixels + row,
                                  int64_t{s1 - r0} * shown.width, j.table);
    }
    blit_rows(j, &shown, 255, r0, r1);
  }
  for (; k < end; ++k) {
    const fill& f = store.fills[size_t(*k)];
    gfx_fill_polygon_rows(c.px, c.w, c.h, r0, r1, f.rgb, f.n == 4 ? f.quad : f.pts, f.n, f.opacity);
  }
  if (j.frame) {
    const int32_t w = c.w / 2, h1 = std::min(y1, c.h / 2);
    if (h1 > y0) mix_halve(j.frame + int64_t{y0} * w, w, h1 - y0, c.px + int64_t{y0} * 2 * (2 * int64_t{w}));
  }
}

void strips_band(void* ctx, int32_t first, int32_t end) {
  for (int32_t s = first; s < end; ++s) draw_strip(*static_cast<const frame_job*>(ctx), s);
}
}  // namespace

void particles_compose(const particles_canvas_ref& c, int32_t elapsed, uint32_t* frame) {
  if (!c.px || c.w <= 0 || c.h <= 0) return;
  frame_job j{c, frame, elapsed, particles_palette_ok(), 0, 0.0f, 0, false, {}};
  if (elapsed <= 5000 && elapsed >= 2500) {
    j.flakes = particles_flake_count(elapsed);
    j.flake_scale = static_cast<float>(elapsed - 2500) / 2500.0f;
  }
  store.piece_pts.resize(size_t(particles_count) * 4);
  store.streamer_pts.resize(size_t(particles_count + 31) / 32 * 64);
  store.shapes.resize(size_t(particles_count));
  store.flake_pts.resize(size_t(j.flakes) * 4);
  store.flakes.resize(size_t(j.flakes));
  row_bands_run(particles_count + j.flakes, shapes_band, &j);

  store.fills.clear();
  static const uint8_t white[3] = {255, 255, 255};
  for (int32_t k = 0; k < j.flakes; ++k) add_fill(&store.flake_pts[size_t(k) * 4], 4, store.flakes[size_t(k)], white, 255);
  // Greatest z first, walked from the end: nearer pieces come over farther ones.
  store.order.resize(particles_count);
  particles_depth_order(particles_pieces, particles_count, store.order.data());
  auto piece_at = [&](int32_t i) { return store.order[size_t(particles_count - 1 - i)]; };
  // The passes visit the pieces in depth order, all over their arrays: ask for those a few
  // places on ahead (in the loops: gcc drops calls of a helper doing only this).
  constexpr int32_t kAhead = 8;
  // Without the palette the pieces have no colours: both passes are skipped.
  for (int32_t i = 0; i < particles_count && j.pieces; ++i) {
    if (i + kAhead < particles_count) {
      const int32_t a = piece_at(i + kAhead);
      __builtin_prefetch(&particles_pieces[a]);
      __builtin_prefetch(&store.shapes[size_t(a)]);
    }
    const int32_t p = piece_at(i);
    const float d = 10.0f + particles_pieces[p].z;
    if (d > 30.0f) continue;
    // A piece the second pass fills again, solid, covers the same pixels later: this fill
    // would leave nothing behind.
    record_piece(j, p, 255, d > 20.0f && particles_fade_opacity(elapsed, i) == 255);
  }
  j.pass1_end = int32_t(store.fills.size());
  j.reveal = particles_reveal_ready(elapsed);
  if (j.reveal) particles_reveal_table(elapsed, j.table);
  for (int32_t i = 0; i < particles_count && j.pieces; ++i) {
    if (i + kAhead < particles_count) {
      const int32_t a = piece_at(i + kAhead);
      __builtin_prefetch(&particles_pieces[a]);
      __builtin_prefetch(&store.shapes[size_t(a)]);
    }
    const int32_t p = piece_at(i);
    if (!(10.0f + particles_pieces[p].z > 20.0f)) continue;
    record_piece(j, p, static_cast<uint8_t>(particles_fade_opacity(elapsed, i)));
  }
  const int32_t strips = ((c.h + 1) / 2 + kStripRows - 1) / kStripRows;
  sort_into_strips(strips);
  // A band a strip: confetti bunched in a few rows still spreads over the threads.
  row_bands_run_in(strips, strips, strips_band, &j);
}

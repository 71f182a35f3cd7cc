// The composition in bands of rows: the shapes' corners in bands of pieces, the frame's list of
// fills recorded in drawing order (colours and the sticking rule as the plain form has them),
// then each band of canvas rows drawn from white to its reduced rows of the frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "gfx/blit.h"
#include "gfx/polyfill.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/generative/particles/particles.h"

namespace {
// One fill of the list: its corners, the canvas rows it may touch, colour and opacity.
struct fill {
  const poly_point* pts;
  int32_t n;
  int32_t y0, y1;  // rows y0 .. y1
  uint8_t rgb[3];
  uint8_t opacity;
};

// The frame's corners, list and order, kept between frames (one set of pieces for all rows).
struct frame_store {
  std::vector<int32_t> order;
  std::vector<poly_point> piece_pts, streamer_pts, flake_pts;
  std::vector<fill> fills;
};
frame_store store;

struct frame_job {
  particles_canvas_ref c;
  uint32_t* frame;
  int32_t elapsed;
  bool pieces;
  int32_t flakes;      // white flakes drawn (their fills come first in the list)
  float flake_scale;
  size_t pass1_end;    // fills of the first pass end here; the second pass's follow
  bool reveal;
  uint8_t table[256];
};

// The rows a fill of the canvas writes, as the filler finds them; false when it writes none.
bool rows_of(const poly_point* pts, int32_t n, int32_t H, int32_t* y0, int32_t* y1) {
  float ymin = pts[0].y, ymax = pts[0].y;
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return false;
    ymin = std::min(ymin, pts[i].y);
    ymax = std::max(ymax, pts[i].y);
  }
  if (ymax < 0.0f || ymin >= static_cast<float>(H)) return false;
  *y0 = ymin < 0.0f ? 0 : static_cast<int32_t>(ymin);
  *y1 = ymax >= static_cast<float>(H - 1) ? H - 1 : static_cast<int32_t>(ymax);
  return *y0 <= *y1;
}

// The corners of pieces first .. end - 1, then of the white flakes past the pieces.
void corners_band(void* ctx, int32_t first, int32_t end) {
  const frame_job& j = *static_cast<const frame_job*>(ctx);
  for (int32_t i = first; i < end; ++i) {
    if (i < particles_count) {
      if (!j.pieces) continue;
      const particles_piece& q = particles_pieces[i];
      const float size = std::clamp(10.0f + q.z, 1.0f, 40.0f);
      const float spin = static_cast<float>(q.angle_a + (q.x * 10.0f) * 3.141592653 / j.c.w);
      const float tilt = static_cast<float>(i * 1.134 + q.angle_a);
      const float roll = static_cast<float>((q.angle_b + q.angle_a) * 0.5);
      if (i % 32 == 0)
        particles_streamer_points(i, q.x, q.y, size, spin, tilt, roll, &store.streamer_pts[size_t(i / 32) * 64]);
      else
        particles_flake_points(i % 2, q.x, q.y, size, spin, tilt, roll, &store.piece_pts[size_t(i) * 4]);
    } else {
      const int32_t k = i - particles_count;
      const particles_piece& w = particles_backdrop[k];
      particles_flake_points(k % 2, w.x, w.y, (w.z + 10.0f) * j.flake_scale, w.angle_a, 0.0f, 0.0f,
                             &store.flake_pts[size_t(k) * 4]);
    }
  }
}

void add_fill(const frame_job& j, const poly_point* pts, int32_t n, const uint8_t* rgb, uint8_t opacity) {
  fill f{pts, n, 0, 0, {rgb[0], rgb[1], rgb[2]}, opacity};
  if (rows_of(pts, n, j.c.h, &f.y0, &f.y1)) store.fills.push_back(f);
}

// One piece in one pass, in drawing order: its fill, then the sticking rule.
void record_piece(const frame_job& j, int32_t p, float d, uint8_t opacity) {
  particles_piece& q = particles_pieces[p];
  uint8_t rgb[3];
  particles_piece_colour(p, rgb);
  int hit = 0;
  if (p % 32 == 0) {
    add_fill(j, &store.streamer_pts[size_t(p / 32) * 64], 64, rgb, opacity);
  } else {
    const poly_point* pts = &store.piece_pts[size_t(p) * 4];
    uint8_t tgt[3] = {q.target_r, q.target_g, q.target_b};
    uint8_t mixed[3];
    particles_flake_colour(rgb, q.stick_ms, tgt, mixed);
    add_fill(j, pts, 4, mixed, opacity);
    hit = particles_flake_hit(pts, std::clamp(d, 1.0f, 40.0f), j.c.w, j.c.h, tgt, &particles_img.hit);
    q.target_r = tgt[0], q.target_g = tgt[1], q.target_b = tgt[2];
  }
  if (j.elapsed > 4000 && !q.stuck && hit == 1 && --q.countdown == 0) {
    q.stuck = 1;
    q.stick_ms = eng_time_ms;
  }
}

void draw_fills(const frame_job& j, size_t from, size_t to, int32_t r0, int32_t r1) {
  for (size_t k = from; k < to; ++k) {
    const fill& f = store.fills[k];
    if (f.y1 < r0 || f.y0 >= r1) continue;
    gfx_fill_polygon_rows(j.c.px, j.c.w, j.c.h, r0, r1, f.rgb, f.pts, f.n, f.opacity);
  }
}

// A picture blitted at the canvas's corner, only its rows r0 .. r1 - 1.
void blit_rows(const frame_job& j, const image* img, uint8_t opacity, int32_t r0, int32_t r1) {
  gfx_blit_sized(j.c.px + int64_t{r0} * j.c.w, j.c.w, r1 - r0, 0, -r0, -1, -1, img, 0, 0, 1, 0, opacity);
}

// Frame rows y0 .. y1 - 1: canvas rows 2 y0 .. 2 y1 - 1 drawn whole, then reduced.
void draw_band(void* ctx, int32_t y0, int32_t y1) {
  const frame_job& j = *static_cast<const frame_job*>(ctx);
  const particles_canvas_ref& c = j.c;
  const int32_t r0 = 2 * y0, r1 = std::min(2 * y1, c.h);
  std::fill_n(c.px + int64_t{r0} * c.w, int64_t{r1 - r0} * c.w, 0x00FFFFFFu);
  if (j.elapsed <= 5000)
    blit_rows(j, &particles_img.intro, static_cast<uint8_t>(particles_intro_opacity(j.elapsed)), r0, r1);
  draw_fills(j, 0, j.pass1_end, r0, r1);  // the white flakes, then the first pass
  if (j.reveal) {
    // The picture's alpha from the mask for the rows this band shows (the last band takes the
    // rows below the canvas too, so every row is set as the whole-picture step sets it).
    image& shown = particles_img.shown;
    const int32_t s1 = std::min(r1 == c.h ? shown.height : r1, shown.height);
    for (int32_t y = r0; y < s1; ++y) {
      const int64_t at = int64_t{y} * shown.width;
      uint8_t* px = shown.pixels + at * 4;
      const uint8_t* m = particles_img.mask.pixels + at;
      for (int32_t x = 0; x < shown.width; ++x) px[x * 4 + 3] = j.table[m[x]];
    }
    blit_rows(j, &shown, 255, r0, r1);
  }
  draw_fills(j, j.pass1_end, store.fills.size(), r0, r1);
  if (j.frame) {
    const int32_t w = c.w / 2, h1 = std::min(y1, c.h / 2);
    if (h1 > y0) mix_halve(j.frame + int64_t{y0} * w, w, h1 - y0, c.px + int64_t{y0} * 2 * (2 * int64_t{w}));
  }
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
  store.flake_pts.resize(size_t(j.flakes) * 4);
  row_bands_run(particles_count + j.flakes, corners_band, &j);

  store.fills.clear();
  static const uint8_t white[3] = {255, 255, 255};
  for (int32_t k = 0; k < j.flakes; ++k) add_fill(j, &store.flake_pts[size_t(k) * 4], 4, white, 255);
  // Greatest z first, walked from the end: nearer pieces come over farther ones.
  store.order.resize(particles_count);
  particles_depth_order(particles_pieces, particles_count, store.order.data());
  auto piece_at = [&](int32_t i) { return store.order[size_t(particles_count - 1 - i)]; };
  // Without the palette the pieces have no colours: both passes are skipped.
  for (int32_t i = 0; i < particles_count && j.pieces; ++i) {
    const int32_t p = piece_at(i);
    const float d = 10.0f + particles_pieces[p].z;
    if (d > 30.0f) continue;
    record_piece(j, p, d, 255);
  }
  j.pass1_end = store.fills.size();
  j.reveal = particles_reveal_ready(elapsed);
  if (j.reveal) particles_reveal_table(elapsed, j.table);
  for (int32_t i = 0; i < particles_count && j.pieces; ++i) {
    const int32_t p = piece_at(i);
    const float d = 10.0f + particles_pieces[p].z;
    if (!(d > 20.0f)) continue;
    record_piece(j, p, d, static_cast<uint8_t>(particles_fade_opacity(elapsed, i)));
  }
  row_bands_run((c.h + 1) / 2, draw_band, &j);
}

// The crypto puzzle picture: the sequence as tick and ring symbols on a 16-pixel raster kept
// clear of the M figure's mid-line, the 25 group columns, the figure's outlines and its six
// strokes with one bar per group. All white on what the frame holds.
#include <cmath>

#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/polyfill.h"
#include "gfx/rings.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
struct design_point {
  int32_t x, y;
};
// Points pair up by index with kInner, since midline averages entry k of both tables. A -1 ends a
// table, and the seven pairs give the six strokes.
constexpr design_point kOuter[] = {{614, 662},  {731, 662},  {731, 334},  {985, 588},
                                   {1239, 334}, {1239, 662}, {1357, 662}, {-1, -1}};
constexpr design_point kInner[] = {{651, 740},  {814, 740},  {814, 533},  {984, 704},
                                   {1155, 531}, {1155, 740}, {1320, 740}, {-1, -1}};
constexpr uint8_t kWhite[3] = {255, 255, 255};
// Scale in 256ths, as map_point shifts right by 8; 192 is three quarters.
constexpr int32_t kScale = 192;

struct stroke_row {
  int32_t first, count, dx, dy;
};
// First group and group count of a stroke, then its offset. The counts add up to 25 and the ranges
// join without gaps, so each group gets its place on exactly one stroke.
constexpr stroke_row kStrokes[6] = {{0, 3, -1, -8},    {3, 4, -1, -278}, {7, 5, -203, -210},
                                    {12, 6, 201, -210}, {18, 4, -1, -278}, {22, 3, -1, -8}};

// Scales about the design centre (960, 540) and puts that centre in the middle of the frame. For x
// = 614 at scale 192 the offset is -346 * 192 >> 8 = -260, which gives 700 in a frame 1920 wide.
design_point map_point(design_point p, int32_t dx, int32_t dy, int32_t s) {
  return {((p.x * s - 960 * s) >> 8) + (screen_width >> 1) + dx, ((p.y * s - 540 * s) >> 8) + (screen_height >> 1) + dy};
}

int32_t midline(design_point* out) {
  int32_t n = 0;
  for (; kInner[n].x != -1 && kOuter[n].x != -1; ++n)
    out[n] = {(kOuter[n].x + kInner[n].x) >> 1, (kOuter[n].y + kInner[n].y) >> 1};
  return n;
}

void polyline(uint32_t* frame, const design_point* table, int32_t dx, int32_t dy, int32_t s) {
  for (int32_t k = 0; table[k].x != -1 && table[k + 1].x != -1; ++k) {
    const design_point a = map_point(table[k], dx, dy, s), b = map_point(table[k + 1], dx, dy, s);
    gfx_line_aa(frame, a.x, a.y, b.x, b.y, kWhite, 255, 0);
  }
}
}  // namespace

// Measures to the endless line through each mid-line segment, not to the segment itself, so spots
// beyond a stroke's end but in line with it also count as near.
float crypto_midline_distance(float px, float py, int32_t dx, int32_t dy, int32_t scale) {
  design_point mid[8];
  const int32_t n = midline(mid);
  float best = 1111111.0f;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const design_point p = map_point(mid[k], dx, dy, scale), q = map_point(mid[k + 1], dx, dy, scale);
    const float px_ = float(p.x), py_ = float(p.y), qx = float(q.x), qy = float(q.y);
    const float len = std::sqrt((qx - px_) * (qx - px_) + (qy - py_) * (qy - py_));
    if (len == 0.0f) continue;
    // Cross product over length: for p = (0, 0), q = (10, 0) and the point (3, 4) this is 40 / 10
    // = 4.
    const float d = std::fabs(px * (qy - py_) - py * (qx - px_) - qy * px_ + qx * py_) / len;
    if (d < best) best = d;
  }
  return best;
}

// True means the spot may hold a symbol: it lies more than 50 pixels from the mid-lines.
bool crypto_spot_used(float px, float py) { return crypto_midline_distance(px, py, 0, -16, kScale) > 50.0f; }

// The offset moves the outer outline alone; the inner one stays on the centred mapping.
void crypto_draw_outlines(uint32_t* frame, int32_t dx, int32_t dy, int32_t scale) {
  polyline(frame, kOuter, dx, dy, scale);
  polyline(frame, kInner, 0, 0, scale);
}

void crypto_draw_stroke_bars(uint32_t* frame, const crypto_state* s, int32_t stroke, int32_t first_group,
                             int32_t group_count, int32_t dx, int32_t dy, int32_t scale) {
  design_point mid[8];
  const int32_t n = midline(mid);
  if (stroke < 0 || stroke + 1 >= n) return;
  const design_point p = map_point(mid[stroke], dx, dy, scale), q = map_point(mid[stroke + 1], dx, dy, scale);
  gfx_line_aa(frame, p.x, p.y, q.x, q.y, kWhite, 255, 0);
  if (group_count <= 0) return;
  const float ex = float(q.x - p.x), ey = float(q.y - p.y);
  const float len = static_cast<float>(std::sqrt(double(ex) * ex + double(ey) * ey));
  if (len == 0.0f) return;
  // (ux, uy) points along the stroke and (wx, wy) across it; the bar reaches 5 pixels to either
  // side.
  const float ux = ex / len, uy = ey / len, wx = uy, wy = -ux;
  const float cell = len / float(group_count);
  float cx = float(p.x), cy = float(p.y);
  for (int32_t k = 0; k < group_count; ++k) {
    const int32_t g = first_group + k;
    const int32_t v = g >= 0 && g < crypto_groups ? s->groups[g].position : 0;
    if (v != 0) {
      // A bar fills v sixths of its cell and is centred in it: in a cell of 100 pixels, v = 3
      // gives h = 50 and o = 25. Position 0 draws no bar.
      const float h = (float(v) / 6.0f) * len / float(group_count);
      const float o = (cell - h) / 2.0f;
      poly_point c[4];
      c[0] = {cx + o * ux - 5.0f * wx, cy + o * uy - 5.0f * wy};
      c[1] = {cx + o * ux + 5.0f * wx, cy + o * uy + 5.0f * wy};
      c[2] = {c[1].x + h * ux, c[1].y + h * uy};
      c[3] = {c[0].x + h * ux, c[0].y + h * uy};
      gfx_fill_polygon(frame, kWhite, c, 4, 255);
    }
    cx += cell * ux;
    cy += cell * uy;
  }
}

void crypto_draw_puzzle(uint32_t* frame, const crypto_state* s) {
  const int32_t w = screen_width;
  const int32_t length = s->sequence_length > 256 ? 256 : s->sequence_length;
  if (length > 0) {
    int32_t x = 8, y = 16;
    // Spots far from the figure are always used, so the search ends; the bound only guards
    // against a figure that no frame size anticipates.
    auto next_spot = [&](int32_t* sx, int32_t* sy) {
      for (int32_t tries = 0;; ++tries) {
        const int32_t cx = x, cy = y;
        x += 16;
        if (x > w - 16) {
          x = 8;
          y += 16;
        }
        if (tries > 1000000 || crypto_spot_used(float(cx), float(cy))) {
          *sx = cx;
          *sy = cy;
          return;
        }
      }
    };
    for (int32_t i = 0; i < length; ++i)
      for (int32_t b = 0; b < 11; ++b) {
        int32_t sx, sy;
        next_spot(&sx, &sy);
        // Eleven bits per entry, lowest first: a tick for 1, a ring for 0. Reading the picture
        // back depends on this order and on the spots next_spot passes over.
        if (s->sequence[i] >> b & 1) gfx_line_aa(frame, sx, sy - 4, sx, sy + 4, kWhite, 255, 0);
        else gfx_ring_alpha(frame, sx, sy, 4, kWhite, 255);
      }
  }
  for (int32_t i = 0; i < crypto_groups; ++i) {
    const int32_t n = s->groups[i].count > 7 ? 7 : s->groups[i].count;
    for (int32_t k = 0; k < n; ++k) {
      // The start moves up 20 pixels per candidate, so a column is centred on y = 580 whatever its
      // count: three rings lie at 540, 580 and 620.
      const int32_t cx = 178 + 40 * i, cy = 600 - 20 * n + 40 * k;
      gfx_ring_alpha(frame, cx, cy, 10, kWhite, 255);
      if (k == s->groups[i].position) gfx_disc_aa(frame, cx, cy, 5, kWhite, 255);
    }
  }
  crypto_draw_outlines(frame, -2, -16, kScale);
  for (int32_t k = 0; k < 6; ++k)
    crypto_draw_stroke_bars(frame, s, k, kStrokes[k].first, kStrokes[k].count, kStrokes[k].dx, kStrokes[k].dy,
                            kScale);
}

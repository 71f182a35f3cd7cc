#include "gfx/rings.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/clip.h"
#include "gfx/coltab.h"
#include "gfx/line_kernels.h"
#include "gfx/random.h"
#include "gfx/ring_kernels.h"

namespace {
// Rows the calling thread may draw, met with the frame's (gfx_row_clip).
struct row_span {
  int64_t lo, hi;
};
row_span drawn_rows() {
  const gfx_rows r = gfx_row_clip;
  return {r.lo > 0 ? r.lo : 0, r.hi < screen_height ? r.hi : screen_height};
}

inline uint32_t* pixel_at(uint32_t* frame, int64_t x, int64_t y, const row_span& rows) {
  if (x < 0 || y < rows.lo || x >= screen_width || y >= rows.hi) return nullptr;
  return frame + y * screen_width + x;
}

// False when the square of half-size `reach` around the centre misses the rows drawn.
bool touches_frame(int64_t cx, int64_t cy, int64_t reach) {
  const row_span rows = drawn_rows();
  return cx + reach >= 0 && cy + reach >= rows.lo && cx - reach < screen_width && cy - reach < rows.hi;
}

// True when the rows drawn lie wholly inside the ring of that radius, clear of its pixels (which
// keep within a pixel and a half of the radius): a ring far larger than the frame draws
// nothing there, and its walk can be left out.
bool ring_encloses_frame(int64_t cx, int64_t cy, int64_t radius) {
  const row_span rows = drawn_rows();
  // Past 2^24 the anti-aliased ring's float radius no longer holds the whole number.
  if (rows.lo >= rows.hi || screen_width <= 0 || radius <= 3 || radius >= (int64_t{1} << 24)) return false;
  const int64_t dx = std::max(cx < 0 ? -cx : cx, std::abs(cx - (screen_width - 1)));
  const int64_t dy = std::max(std::abs(cy - rows.lo), std::abs(cy - (rows.hi - 1)));
  const __int128 far = static_cast<__int128>(dx) * dx + static_cast<__int128>(dy) * dy;
  const __int128 inner = static_cast<__int128>(radius - 3) * (radius - 3);
  return far < inner;
}

// Midpoint stepping: calls step(x, y) for every step of the ring of that radius.
template <typename Step>
void midpoint(int32_t radius, Step step) {
  if (radius < 0) return;
  int64_t x = 0, y = radius, d = 1 - static_cast<int64_t>(radius), dE = 3,
          dSE = 2 - 2 * static_cast<int64_t>(radius);
  do {
    step(x, y);
    if (d >= 0) {
      d += dSE;
      dSE += 2;
      --y;
    }
    d += dE;
    dE += 2;
    ++x;
  } while (x <= y);
}

// Calls put(pixel pointer) for the point families whose bit is set in `families`.
template <typename Put>
void ring_points(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, unsigned families,
                 Put put) {
  if (!frame || radius < 0 || !touches_frame(cx, cy, static_cast<int64_t>(radius) + 1) ||
      ring_encloses_frame(cx, cy, radius))
    return;
  const int64_t X = cx, Y = cy;
  const row_span rows = drawn_rows();
  const auto drawn = [&](int64_t y) { return y >= rows.lo && y < rows.hi; };
  midpoint(radius, [&](int64_t x, int64_t y) {
    // A step whose four rows all miss the rows drawn writes nothing (in a band, most steps).
    if (!drawn(Y + y) && !drawn(Y - y) && !drawn(Y + x) && !drawn(Y - x)) return;
    const int64_t px[8] = {X + x, X - x, X - x, X + x, X + y, X - y, X - y, X + y};
    const int64_t py[8] = {Y + y, Y + y, Y - y, Y - y, Y + x, Y + x, Y - x, Y - x};
    for (int k = 0; k < 8; ++k)
      if (families >> k & 1)
        if (uint32_t* p = pixel_at(frame, px[k], py[k], rows)) put(p);
  });
}

// Bit k set when p > the k-th of eight random values of this call.
unsigned random_families(int32_t p) {
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k)
    if (p > (gfx_rand() & 255)) bits |= 1u << k;
  return bits;
}

void ring_aa(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour,
             int32_t opacity, unsigned octants) {
  if (!frame || !colour) return;
  const float fr = static_cast<float>(radius);
  const double r2 = static_cast<double>(fr * fr);
  const int64_t n = static_cast<int64_t>(static_cast<double>(fr) * 0.7071067810822859);
  if (n + 1 < 0) return;
  if (!touches_frame(cx, cy, std::abs(static_cast<int64_t>(radius)) + 2) ||
      ring_encloses_frame(cx, cy, std::abs(static_cast<int64_t>(radius))))
    return;
  const row_span rows = drawn_rows();
  ring_aa_job j{};
  j.frame = frame;
  j.width = screen_width;
  j.row_lo = rows.lo, j.row_hi = rows.hi;
  j.cx = cx, j.cy = cy;
  j.r2 = r2;
  j.opacity = opacity;
  j.r = colour[0], j.g = colour[1], j.b = colour[2];
  j.octants = octants;
  const int64_t X = cx, Y = cy;
  // Column a touches rows cy +- a (octants 1-4) and columns cx +- a (octants 5-8) only, so
  // the columns that can reach the rows drawn form at most four ranges.
  const int64_t W = screen_width, L = rows.lo, H = rows.hi;
  std::array<std::pair<int64_t, int64_t>, 4> ranges = {
      {{L - Y, H - 1 - Y}, {Y - H + 1, Y - L}, {-X, W - 1 - X}, {X - W + 1, X}}};
  std::sort(ranges.begin(), ranges.end());
  int64_t next = 0;  // first column not yet drawn; columns go in increasing order
  for (const auto& rg : ranges) {
    const int64_t lo = std::max(rg.first, next), hi = std::min(rg.second, n + 1);
    if (lo > hi) continue;
    ring_aa_columns(j, lo, hi);
    next = hi + 1;
  }
}

// One level span xa .. xb (xa <= xb) of row y as the anti-aliased line draws it: cut to the
// frame, then its ends lowered to W - 2 and H - 2 so the far pixel stays inside (the job's
// rows cut the pixels, not the span).
void disc_span(line_aa_job& j, int64_t xa, int64_t xb, int64_t y) {
  const int64_t W = j.width, H = screen_height;
  if (y < 0 || y >= H || xb < 0 || xa >= W) return;
  j.x0 = static_cast<int32_t>(std::min(std::max<int64_t>(xa, 0), W - 2));
  j.x1 = static_cast<int32_t>(std::min(xb, W - 2));
  j.y0 = j.y1 = static_cast<int32_t>(std::min(y, H - 2));
  line_aa_walk(j);
}
}  // namespace

void gfx_ring(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour) {
  if (!colour) return;
  const uint32_t v = static_cast<uint32_t>(colour[0]) << 16 | colour[1] << 8 | colour[2];
  ring_points(frame, cx, cy, radius, 0xFF, [v](uint32_t* p) { *p = v; });
}

void gfx_ring_alpha(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius,
                    const uint8_t* colour, int32_t opacity) {
  if (!colour) return;
  const uint32_t r = colour[0], g = colour[1], b = colour[2], w = opacity & 255;
  ring_points(frame, cx, cy, radius, 0xFF,
              [=](uint32_t* p) { *p = shift_blend(*p, r, g, b, w); });
}

void gfx_ring_random_octants(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, int32_t p,
                             const uint8_t* colour) {
  const unsigned families = random_families(p);
  if (!colour) return;
  const uint32_t v = static_cast<uint32_t>(colour[0]) << 16 | colour[1] << 8 | colour[2];
  ring_points(frame, cx, cy, radius, families, [v](uint32_t* px) { *px = v; });
}

void gfx_ring_aa(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour,
                 int32_t opacity) {
  ring_aa(frame, cx, cy, radius, colour, opacity, 0xFF);
}

void gfx_ring_aa_random_octants(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius,
                                int32_t p, const uint8_t* colour, int32_t opacity) {
  const unsigned octants = random_families(p);
  ring_aa(frame, cx, cy, radius, colour, opacity, octants);
}

void gfx_disc_aa(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour,
                 int32_t opacity) {
  if (!frame || !colour || radius < 0 ||
      !touches_frame(cx, cy, static_cast<int64_t>(radius) + 1))
    return;
  if (screen_width < 2 || screen_height < 2) return;
  line_aa_job j{};
  j.frame = frame;
  j.width = screen_width;
  j.step = 1;
  j.bgr[0] = colour[2], j.bgr[1] = colour[1], j.bgr[2] = colour[0];
  j.keep = 255u - static_cast<uint32_t>(opacity & 255);
  const row_span rows = drawn_rows();
  if (rows.lo >= rows.hi) return;
  j.row_lo = static_cast<int32_t>(rows.lo), j.row_hi = static_cast<int32_t>(rows.hi);
  const int64_t X = cx, Y = cy;
  midpoint(radius, [&](int64_t x, int64_t y) {
    disc_span(j, X - x, X + x, Y + y);
    disc_span(j, X - x, X + x, Y - y);
    disc_span(j, X - y, X + y, Y + x);
    disc_span(j, X - y, X + y, Y - x);
  });
}

void gfx_fill_disc_frame(uint32_t* dst, int32_t cx, int32_t cy, int32_t radius,
                         const uint32_t* src, int32_t opacity) {
  if (!dst || !src || !coltab || radius < 0 ||
      !touches_frame(cx, cy, static_cast<int64_t>(radius) + 1))
    return;
  const int L = (opacity & 255) >> 1;
  const auto row = coltab_rows_follow_formula(L, 1) && coltab_rows_follow_formula(127 - L, 1)
                       ? blit_row_level_fast
                       : blit_row_level_ref;
  const int64_t X = cx, Y = cy, W = screen_width;
  const row_span rows = drawn_rows();
  auto span = [&](int64_t first, int64_t len, int64_t y) {
    if (y < rows.lo || y >= rows.hi) return;
    const int64_t x0 = std::max<int64_t>(first, 0), x1 = std::min(first + len, W);
    if (x1 <= x0) return;
    const int64_t at = y * W + x0;
    const int32_t n = static_cast<int32_t>(x1 - x0);
    row(dst + at, src + at, n, L, 0);
    for (int32_t i = 0; i < n; ++i) dst[at + i] |= 0xFF000000u;
  };
  midpoint(radius, [&](int64_t x, int64_t y) {
    span(X - x, 2 * x, Y + y);
    span(X - x, 2 * x, Y - y);
    span(X - y, 2 * y, Y + x);
    span(X - y, 2 * y, Y - x);
  });
}

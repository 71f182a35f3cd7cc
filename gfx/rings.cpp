#include "gfx/rings.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/clip.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/random.h"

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
  midpoint(radius, [&](int64_t x, int64_t y) {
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

// Columns a = lo..hi of the anti-aliased ring: roots, offsets and weights of a batch first,
// then the sixteen pixels of each column in column order.
void ring_aa_columns(uint32_t* frame, int64_t X, int64_t Y, double r2, double op, uint32_t r,
                     uint32_t g, uint32_t b, unsigned octants, int64_t lo, int64_t hi) {
  const row_span rows = drawn_rows();
  constexpr int kBatch = 64;
  int64_t bs[kBatch];
  uint32_t win[kBatch], wout[kBatch];
  bool live[kBatch];
  for (int64_t a0 = lo; a0 <= hi; a0 += kBatch) {
    const int cnt = static_cast<int>(std::min<int64_t>(kBatch, hi + 1 - a0));
    for (int i = 0; i < cnt; ++i) {
      const float fa = static_cast<float>(a0 + i);
      const double diff = r2 - static_cast<double>(fa * fa);
      live[i] = diff >= 0;
      if (!live[i]) continue;
      const double yd = std::sqrt(diff);
      const double bt = std::trunc(yd);
      const double f = yd - bt;
      bs[i] = static_cast<int64_t>(bt);
      win[i] = static_cast<uint32_t>(static_cast<int64_t>((1.0 - f) * op)) & 255u;
      wout[i] = static_cast<uint32_t>(static_cast<int64_t>(op * f)) & 255u;
    }
    for (int i = 0; i < cnt; ++i) {
      if (!live[i]) continue;
      const int64_t a = a0 + i, bb = bs[i];
      const int64_t px[16] = {X + bb, X + bb + 1, X - bb, X - bb - 1, X - bb, X - bb - 1,
                              X + bb, X + bb + 1, X + a,  X + a,      X - a,  X - a,
                              X - a,  X - a,      X + a,  X + a};
      const int64_t py[16] = {Y + a,  Y + a,      Y + a,  Y + a,      Y - a,  Y - a,
                              Y - a,  Y - a,      Y + bb, Y + bb + 1, Y + bb, Y + bb + 1,
                              Y - bb, Y - bb - 1, Y - bb, Y - bb - 1};
      for (int k = 0; k < 16; ++k) {
        if (!(octants >> (k >> 1) & 1)) continue;
        if (uint32_t* p = pixel_at(frame, px[k], py[k], rows))
          *p = shift_blend(*p, r, g, b, (k & 1) ? wout[i] : win[i]);
      }
    }
  }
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
  const uint32_t r = colour[0], g = colour[1], b = colour[2];
  const double op = opacity;
  const int64_t X = cx, Y = cy;
  // Column a touches rows cy +- a (octants 1-4) and columns cx +- a (octants 5-8) only, so
  // the columns that can reach the frame form at most four ranges.
  const int64_t W = screen_width, H = screen_height;
  std::array<std::pair<int64_t, int64_t>, 4> ranges = {
      {{-Y, H - 1 - Y}, {Y - H + 1, Y}, {-X, W - 1 - X}, {X - W + 1, X}}};
  std::sort(ranges.begin(), ranges.end());
  int64_t next = 0;  // first column not yet drawn; columns go in increasing order
  for (const auto& rg : ranges) {
    const int64_t lo = std::max(rg.first, next), hi = std::min(rg.second, n + 1);
    if (lo > hi) continue;
    ring_aa_columns(frame, X, Y, r2, op, r, g, b, octants, lo, hi);
    next = hi + 1;
  }
}

// Keeps far-away coordinates in the range the line routines work in.
inline int32_t line_coord(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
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
  const int64_t X = cx, Y = cy;
  midpoint(radius, [&](int64_t x, int64_t y) {
    const int64_t rows[4][3] = {{X - x, X + x, Y + y}, {X - x, X + x, Y - y},
                                {X - y, X + y, Y + x}, {X - y, X + y, Y - x}};
    for (const auto& l : rows)
      gfx_line_aa(frame, line_coord(l[0]), line_coord(l[2]), line_coord(l[1]), line_coord(l[2]),
                  colour, opacity, 0);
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

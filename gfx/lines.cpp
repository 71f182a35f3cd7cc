/*
 * Draws solid, table-blended and anti-aliased lines into a frame of 32-bit pixels, and widens
 * per-row spans by an edge. Segments are cut to the frame first, since the stepping and pixel
 * writes after that have no bounds tests of their own. Solid, blended and callback lines then go
 * through one 16.16 stepping loop here, while fixed-colour anti-aliased lines are packed into jobs
 * for the line kernels. Fixed-colour lines also keep to the calling thread's row window, tested
 * for overlap once per segment before any pixel is touched. The public functions mostly choose a
 * step, a skip and a target frame for these shared helpers.
 */
#include "gfx/lines.h"

#include <utility>

#include "core/mem.h"
#include "gfx/clip.h"
#include "gfx/coltab.h"
#include "gfx/edge_walk.h"
#include "gfx/line_kernels.h"
#include "gfx/model.h"

namespace {
// The top byte comes out zero, so a solid line clears the fourth byte of the pixels it writes.
inline uint32_t packed(const uint8_t* c) {
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

// Keeps both l and 127 - l within 0 .. 127, as line_blend picks a table row with each.
inline int32_t clamp_level(int32_t level) { return level < 0 ? 0 : level > 127 ? 127 : level; }
// A step of 0 would leave walk's loop at the same k for ever.
inline int32_t clamp_step(int32_t step) { return step < 1 ? 1 : step; }

// Steps k = skip, skip + step, ... up to n along the major axis of an already clipped segment;
// op(x, y, fraction, x_major) gets the near pixel of each drawn step.
template <typename Op>
void walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, int32_t skip, Op op) {
  const int32_t dx = x1 - x0, dy = y1 - y0;
  // Equal lengths count as y-major, so an exact diagonal pairs pixels across a row, not down a
  // column.
  const bool x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  int32_t start, n, m0, m1;
  if (x_major) {
    // Ends are ordered so the major axis always rises. Skip therefore drops the end with the lower
    // major coordinate, whichever end the caller gave first.
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    start = x0, n = x1 - x0, m0 = y0, m1 = y1;
  } else {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    start = y0, n = y1 - y0, m0 = x0, m1 = x1;
  }
  // A single point has n = 0: it is drawn once with skip 0 and not at all with skip 1.
  if (n < skip) return;
  // The slope is taken in 64 bits and cut toward zero; n = 0 must not reach the division. From (0,
  // 2) to (4, 0), s = -131072 / 4 = -32768, half a row up for each column.
  const int64_t s = n ? (static_cast<int64_t>(m1) * 65536 - static_cast<int64_t>(m0) * 65536) / n : 0;
  int64_t a = static_cast<int64_t>(m0) * 65536 + skip * s;
  const int64_t advance = static_cast<int64_t>(step) * s;
  for (int32_t k = skip; k <= n; k += step, a += advance) {
    // The shift rounds down and the mask gives a fraction that is never negative, even on a
    // falling line. In the example above, k = 1 gives a = 98304, so row 1 with fraction 32768: the
    // near pixel is the lower coordinate and the far one is the next.
    const int32_t minor = static_cast<int32_t>(a >> 16);
    const int32_t f = static_cast<int32_t>(a & 0xffff);
    if (x_major)
      op(start + k, minor, f, true);
    else
      op(minor, start + k, f, false);
    // Leaves before k += step could pass n, so a very large step cannot overflow k.
    if (n - k < step) break;
  }
}

// Rows are screen_width pixels apart with no padding, and the index is formed in size_t. There is
// no range test, so x and y must come from a clipped segment.
inline uint32_t* pixel(uint32_t* frame, int32_t x, int32_t y) {
  return frame + static_cast<size_t>(y) * static_cast<size_t>(screen_width) + static_cast<size_t>(x);
}

// Clips, then for the anti-aliased members lowers each end to W - 2, H - 2 so the far pixel
// of a pair always lies inside the frame. false: nothing to draw.
bool clip_aa(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  // A frame one pixel wide or high has no room for a pixel pair, and W - 2 or H - 2 would be
  // negative.
  if (screen_width < 2 || screen_height < 2) return false;
  if (gfx_clip_line(x0, y0, x1, y1) < 0) return false;
  const int32_t xm = screen_width - 2, ym = screen_height - 2;
  // Ends are lowered after the cut, not before, and each on its own. With a width of 640, an end
  // at column 639 moves to 638 and its far pixel falls on 639.
  if (x0 > xm) x0 = xm;
  if (x1 > xm) x1 = xm;
  if (y0 > ym) y0 = ym;
  if (y1 > ym) y1 = ym;
  return true;
}

// The two weights must add up to no more than 65535, which keeps the sum of both terms within a
// byte. The fourth byte is left to the caller.
inline void mix(uint8_t* p, const uint8_t* bgr, uint32_t c_weight, uint32_t k_weight) {
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<uint8_t>(((bgr[i] * c_weight) >> 16) + ((p[i] * k_weight) >> 16));
}

// The calling thread's row window for a clipped segment whose pixels reach rows y0..y1 + extra:
// false when it holds none of them; `all` when it holds every row.
bool rows_meet(int32_t y0, int32_t y1, int32_t extra, gfx_rows* rows, bool* all) {
  *rows = gfx_row_clip;
  *all = gfx_rows_all(*rows, screen_height);
  // With every row open the callers can also drop their per-pixel row test.
  if (*all) return true;
  // Extra is 1 for pixel pairs: a level line on row 9 still reaches a window starting at row 10
  // through its far pixels. For a y-major line it merely lets one more row through, and the later
  // row limits decide.
  const int32_t lo = y0 < y1 ? y0 : y1, hi = (y0 < y1 ? y1 : y0) + extra;
  return hi >= rows->lo && lo < rows->hi;
}

// The window is half open: row hi itself is outside.
inline bool in_rows(const gfx_rows& r, int32_t y) { return y >= r.lo && y < r.hi; }

// Turns a segment into a kernel job. The cut must come first, because the kernel expects ends that
// already leave room for the far pixel.
void line_aa(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
             const uint8_t* colour, int32_t opacity, int32_t skip) {
  if (!frame || !colour || !clip_aa(x0, y0, x1, y1)) return;
  gfx_rows rows;
  bool all;
  if (!rows_meet(y0, y1, 1, &rows, &all)) return;
  line_aa_job j{};
  j.frame = frame;
  j.width = screen_width;
  j.x0 = x0, j.y0 = y0, j.x1 = x1, j.y1 = y1;
  j.step = clamp_step(step);
  j.skip = skip ? 1 : 0;
  // Colours arrive as red, green, blue, while the frame's bytes run blue, green, red.
  j.bgr[0] = colour[2], j.bgr[1] = colour[1], j.bgr[2] = colour[0];
  // Only the low eight bits of opacity count: 255 gives keep 0, and 256 wraps to opacity 0.
  j.keep = 255u - static_cast<uint32_t>(opacity & 255);
  // A window may reach past the frame, so its limits are trimmed to the frame's rows.
  j.row_lo = all || rows.lo < 0 ? 0 : rows.lo;
  j.row_hi = all || rows.hi > screen_height ? screen_height : rows.hi;
  line_aa_walk(j);
}

void line_opaque(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
                 const uint8_t* colour) {
  if (!frame || !colour || gfx_clip_line(x0, y0, x1, y1) < 0) return;
  gfx_rows rows;
  bool all;
  if (!rows_meet(y0, y1, 0, &rows, &all)) return;
  const uint32_t p = packed(colour);
  walk(x0, y0, x1, y1, clamp_step(step), 0, [&](int32_t x, int32_t y, int32_t, bool) {
    if (all || in_rows(rows, y)) *pixel(frame, x, y) = p;
  });
}

// Draws through coltab, read as rows of 256 bytes, one row a level; without the table nothing is
// drawn.
void line_blend(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
                const uint8_t* colour, int32_t level) {
  if (!frame || !colour || !coltab || gfx_clip_line(x0, y0, x1, y1) < 0) return;
  gfx_rows rows;
  bool all;
  if (!rows_meet(y0, y1, 0, &rows, &all)) return;
  const int32_t l = clamp_level(level);
  // The line's colour goes through row l and the old pixel through row 127 - l, so level 32 uses
  // rows 32 and 95. The colour's three terms are constant along the line and are looked up once.
  const uint8_t* col = coltab + l * 256;
  const uint8_t* keep = coltab + (127 - l) * 256;
  const uint8_t terms[3] = {col[colour[2]], col[colour[1]], col[colour[0]]};
  walk(x0, y0, x1, y1, clamp_step(step), 0, [&](int32_t x, int32_t y, int32_t, bool) {
    if (!all && !in_rows(rows, y)) return;
    uint8_t* p = reinterpret_cast<uint8_t*>(pixel(frame, x, y));
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(terms[i] + keep[p[i]]);
  });
}

// The edges run a-b, a-c and c-b, each cut and stepped on its own, so a step above 1 starts afresh
// on each edge. Skip 0 keeps the starting pixel of each, and pixels shared at a corner are mixed
// more than once.
void outline(uint32_t* frame, const face* f, int32_t step, const uint8_t* colour, int32_t opacity) {
  if (!f || !f->a || !f->b || !f->c) return;
  const vertex *a = f->a, *b = f->b, *c = f->c;
  line_aa(frame, a->sx, a->sy, b->sx, b->sy, step, colour, opacity, 0);
  line_aa(frame, a->sx, a->sy, c->sx, c->sy, step, colour, opacity, 0);
  line_aa(frame, c->sx, c->sy, b->sx, b->sy, step, colour, opacity, 0);
}
}  // namespace

void gfx_line(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              const uint8_t* colour) {
  line_opaque(frame, x0, y0, x1, y1, 1, colour);
}

void gfx_line_step(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
                   const uint8_t* colour) {
  line_opaque(frame, x0, y0, x1, y1, step, colour);
}

void gfx_line_aa(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const uint8_t* colour, int32_t opacity, int32_t skip) {
  line_aa(frame, x0, y0, x1, y1, 1, colour, opacity, skip);
}

void gfx_line_aa_step(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t step, const uint8_t* colour, int32_t opacity, int32_t skip) {
  line_aa(frame, x0, y0, x1, y1, step, colour, opacity, skip);
}

void gfx_line_aa_chain(uint32_t* frame, const int32_t* xy, int32_t points, const uint8_t* colour,
                       int32_t opacity) {
  if (!frame || !colour || !xy) return;
  // Segments inside the frame need no cut: the chain walk takes them until one is not.
  const bool whole = gfx_rows_all(gfx_row_clip, screen_height);
  line_aa_chain_job j{};
  j.frame = frame;
  j.width = screen_width;
  j.height = screen_height;
  j.bgr[0] = colour[2], j.bgr[1] = colour[1], j.bgr[2] = colour[0];
  j.keep = 255u - static_cast<uint32_t>(opacity & 255);
  // Each turn takes at least one segment, even when the chain walk returns 0. With 5 points and
  // only segment 2 leaving the frame, the walk takes 0 and 1, line_aa cuts and draws 2, and the
  // walk resumes at point 3 with 2 points left.
  for (int32_t i = 0; i + 1 < points;) {
    // The chain job carries no row limits, so with a narrower window each segment goes through
    // line_aa instead.
    if (whole) {
      j.xy = xy + 2 * i;
      j.points = points - i;
      i += line_aa_chain(j);
      if (i + 1 >= points) return;
    }
    const int32_t* p = xy + 2 * i;
    // Skip 1 matches the chain walk, so a segment looks the same by either route.
    if (p[0] != p[2] || p[1] != p[3]) line_aa(frame, p[0], p[1], p[2], p[3], 1, colour, opacity, 1);
    ++i;
  }
}

void gfx_line_aa_path(uint32_t* frame, const int32_t* xy, const uint32_t* colours, int32_t points,
                      int32_t opacity) {
  if (!frame || !xy || !colours) return;
  // Segments inside the frame need no cut, nor those wholly past one edge: the path walk takes
  // them until one is neither.
  const bool whole = gfx_rows_all(gfx_row_clip, screen_height);
  line_aa_path_job j{};
  j.frame = frame;
  j.width = screen_width;
  j.height = screen_height;
  j.keep = 255u - static_cast<uint32_t>(opacity & 255);
  // Same alternation as in gfx_line_aa_chain. Segments the path walk passes over are in its count
  // too, which keeps i in step with both the points and the colours; points - 1 colours are read.
  for (int32_t i = 0; i + 1 < points;) {
    if (whole) {
      j.xy = xy + 2 * i;
      j.colour = colours + i;
      j.points = points - i;
      i += line_aa_path(j);
      if (i + 1 >= points) return;
    }
    const int32_t* p = xy + 2 * i;
    // Unpacked to red, green, blue as line_aa expects; the top byte is ignored.
    const uint8_t c[3] = {static_cast<uint8_t>(colours[i] >> 16), static_cast<uint8_t>(colours[i] >> 8),
                          static_cast<uint8_t>(colours[i])};
    line_aa(frame, p[0], p[1], p[2], p[3], 1, c, opacity, 1);
    ++i;
  }
}

// Gives a caller the ends the anti-aliased walk would really use, written back in place. The
// pointers are tested before any is read; false means a null pointer or nothing to draw.
bool gfx_line_aa_ends(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  return x0 && y0 && x1 && y1 && clip_aa(*x0, *y0, *x1, *y1);
}

void gfx_line_aa_callback(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          gfx_line_color_fn fn, uint32_t user, int32_t opacity, int32_t skip) {
  if (!frame || !fn || !clip_aa(x0, y0, x1, y1)) return;
  const int32_t w = screen_width;
  walk(x0, y0, x1, y1, 1, skip ? 1 : 0, [&](int32_t x, int32_t y, int32_t f, bool xm) {
    // Called once a step with the byte offset and position of the near pixel; its answer colours
    // both pixels of the pair. Opacity is only handed on: the mix uses the alpha in the answer's
    // top byte.
    const uint32_t c = fn(static_cast<int32_t>((static_cast<int64_t>(y) * w + x) * 4), x, y, user, opacity);
    const uint32_t alpha = c >> 24;
    const uint8_t bgr[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                            static_cast<uint8_t>(c >> 16)};
    const uint32_t k = 255u - alpha;
    const uint32_t uf = static_cast<uint32_t>(f);
    // The old near pixel keeps the uncovered part f plus k / 256 of the covered part. With alpha
    // 128 (k = 127) and f = 16384, k1 = 16384 + 24383 = 40767; c1 is then 24768 walking along y
    // and 24767 along x.
    const uint32_t k1 = uf + ((k * (65535u - uf)) >> 8);
    const uint32_t k2 = (65535u - uf) + ((k * uf) >> 8);
    // Walking along x the near weight rounds its keep share up, one below 65535 - k1.
    const uint32_t c1 = xm ? (65535u - uf) - ((k * (65535u - uf) + 255u) >> 8) : 65535u - k1;
    const uint32_t c2 = 65535u - k2;
    uint8_t* near = reinterpret_cast<uint8_t*>(pixel(frame, x, y));
    // The far pixel lies below on an x-major line and to the right on a y-major one; clip_aa left
    // room for both.
    uint8_t* far = reinterpret_cast<uint8_t*>(xm ? pixel(frame, x, y + 1) : pixel(frame, x + 1, y));
    mix(near, bgr, c1, k1);
    mix(far, bgr, c2, k2);
    // The fourth byte gathers coverage over what was there, and is capped since the sum can pass
    // 255 and would wrap in a byte.
    const uint32_t a1 = near[3] + ((alpha * c1) >> 16), a2 = far[3] + ((alpha * c2) >> 16);
    near[3] = static_cast<uint8_t>(a1 > 255 ? 255 : a1);
    far[3] = static_cast<uint8_t>(a2 > 255 ? 255 : a2);
  });
}

void gfx_line_blend(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const uint8_t* colour, int32_t level) {
  line_blend(frame, x0, y0, x1, y1, 1, colour, level);
}

// Draws into the global frame_target, plotting every second step counted from the end with the
// lower major coordinate.
void gfx_line_dots2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour) {
  line_opaque(frame_target, x0, y0, x1, y1, 2, colour);
}

void gfx_line_blend_dots2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                          int32_t level) {
  line_blend(frame_target, x0, y0, x1, y1, 2, colour, level);
}

void gfx_line_dots3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour) {
  line_opaque(frame_target, x0, y0, x1, y1, 3, colour);
}

void gfx_face_outline_aa(uint32_t* frame, const face* f, const uint8_t* colour) {
  outline(frame, f, 1, colour, 255);
}

void gfx_face_outline_aa_alpha(uint32_t* frame, const face* f, const uint8_t* colour,
                               int32_t opacity) {
  outline(frame, f, 1, colour, opacity);
}

void gfx_face_outline_aa_step(uint32_t* frame, const face* f, int32_t step, const uint8_t* colour,
                              int32_t opacity) {
  outline(frame, f, step, colour, opacity);
}

// Widens the spans in min_x and max_x by one edge, so calling it for each edge of a shape gathers
// its extent per row. Both arrays need an entry for each row the cut edge can reach and must be
// set to an empty span beforehand. Returns 1 when an array is null or the cut leaves nothing,
// otherwise 0.
int32_t gfx_edge_add_clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* min_x,
                             int32_t* max_x) {
  if (!min_x || !max_x) return 1;
  if (gfx_clip_line(x0, y0, x1, y1) < 0) return 1;
  gfx_edge_walk(x0, y0, x1, y1, screen_height, [&](int32_t y, int32_t x) {
    // Two separate tests, not an else, because the first x met on an empty row has to set both
    // limits. A row holding 40 .. 40 that meets x = 37 becomes 37 .. 40.
    if (x < min_x[y]) min_x[y] = x;
    if (x > max_x[y]) max_x[y] = x;
  });
  return 0;
}

/*
 * Scan-converts triangles: the three edges are walked, the smallest and largest x of each row are
 * kept, and the run between them, clamped to the frame width, is filled. One route keeps these
 * extents in the slot tables, in the order clear, add edges, take spans, with gfx_edge_face doing
 * the first two steps. The others use scratch of their own (a thread's vectors, the heap or the
 * stack) and need no slot. The slot tables are global and unlocked, so two threads must not use
 * one slot at the same time.
 */
#include "gfx/trifill.h"

#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/edge_walk.h"
#include "gfx/model.h"
#include "gfx/trifill_kernels.h"

gfx_edge_table gfx_edge_tables[gfx_render_slots];

namespace {
gfx_edge_table* slot_table(int32_t slot) {
  if (slot < 0 || slot >= gfx_render_slots) return nullptr;
  return &gfx_edge_tables[slot];
}

// hi is inclusive, so lo 0 with hi -1 writes nothing.
void fill_empty(gfx_edge_table* t, int32_t lo, int32_t hi) {
  for (int32_t y = lo; y <= hi; ++y) {
    t->min_x[y] = gfx_edge_empty_min;
    t->max_x[y] = gfx_edge_empty_max;
  }
}

// Grows the slot's tables to at least `rows` entries, all empty. 0 when out of memory.
int ensure_rows(gfx_edge_table* t, int32_t rows) {
  // Growing discards the old extents instead of copying them, so it may only happen when the slot
  // holds nothing still to be drawn, as in gfx_edge_clear.
  if (t->rows >= rows && t->min_x) return 1;
  std::free(t->min_x);
  std::free(t->max_x);
  t->min_x = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(rows)));
  t->max_x = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(rows)));
  // If either allocation fails, both are released and the slot returns to null tables with no
  // rows. gfx_edge_add and gfx_edge_spans then do nothing, and a later clear tries again.
  if (!t->min_x || !t->max_x) {
    std::free(t->min_x);
    std::free(t->max_x);
    *t = gfx_edge_table{nullptr, nullptr, 0, 0, -1};
    return 0;
  }
  t->rows = rows;
  fill_empty(t, 0, rows - 1);
  t->dirty_lo = 0;
  t->dirty_hi = -1;
  return 1;
}

// y must be a row of the table, as it is not checked here. The empty markers are a huge minimum
// and a hugely negative maximum, so a row's first x replaces both: x 5 gives 5..5, and a later x 9
// gives 5..9.
inline void record(gfx_edge_table* t, int32_t y, int32_t xc) {
  if (xc < t->min_x[y]) t->min_x[y] = xc;
  if (xc > t->max_x[y]) t->max_x[y] = xc;
  if (y < t->dirty_lo) t->dirty_lo = y;
  if (y > t->dirty_hi) t->dirty_hi = y;
}

void solid_run(uint32_t* run, int32_t, int32_t, int32_t n, void* ctx) {
  span_fill(run, n, *static_cast<const uint32_t*>(ctx));
}

void blend_run(uint32_t* run, int32_t, int32_t, int32_t n, void* ctx) {
  span_blend(run, n, static_cast<const span_blend_tables*>(ctx));
}
}  // namespace

void gfx_edge_clear(int32_t slot) {
  gfx_edge_table* t = slot_table(slot);
  if (!t) return;
  if (t->min_x && t->dirty_lo <= t->dirty_hi) fill_empty(t, t->dirty_lo, t->dirty_hi);
  // With lo at rows and hi at -1 the range is empty, and the first recorded row becomes both
  // bounds.
  t->dirty_lo = t->rows;
  t->dirty_hi = -1;
  const int32_t h = screen_height;
  if (h > 0 && t->rows < h) ensure_rows(t, h);
  // ensure_rows leaves dirty_lo at 0. Without this second reset no recorded row could raise it,
  // and the row pass would start at row 0 after the tables grow.
  t->dirty_lo = t->rows;
}

void gfx_edge_add(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  gfx_edge_table* t = slot_table(slot);
  if (!t || !t->min_x) return;
  // The tables can be taller than the screen once the height drops, or shorter if it has grown
  // since the last clear; the lesser of the two keeps rows inside both.
  const int32_t h = screen_height < t->rows ? screen_height : t->rows;
  if (h <= 0) return;
  gfx_edge_walk_ends(x0, y0, x1, y1, h, [t](int32_t y, int32_t x) { record(t, y, x); });
}

void gfx_edge_spans(int32_t slot, uint32_t* frame, gfx_span_fn op, void* ctx) {
  gfx_edge_table* t = slot_table(slot);
  if (!t || !t->min_x || !frame || !op) return;
  const int32_t w = screen_width;
  const int32_t h = screen_height < t->rows ? screen_height : t->rows;
  if (w <= 0) return;
  const int32_t lo = t->dirty_lo < 0 ? 0 : t->dirty_lo;
  const int32_t hi = t->dirty_hi < h - 1 ? t->dirty_hi : h - 1;
  for (int32_t y = lo; y <= hi; ++y) {
    const int32_t mn = t->min_x[y], mx = t->max_x[y];
    // Rows wholly left or right of the frame are skipped here, so the clamped run below has at
    // least one pixel. In a frame 320 wide, extents -5..400 become a = 0 and b = 319, a run of
    // 320.
    if (mn == gfx_edge_empty_min || mx == gfx_edge_empty_max || mn > mx || mx < 0 || mn >= w)
      continue;
    const int32_t a = mn < 0 ? 0 : mn;
    const int32_t b = mx > w - 1 ? w - 1 : mx;
    op(frame + static_cast<size_t>(y) * static_cast<size_t>(w) + a, a, y, b - a + 1, ctx);
  }
}

int32_t gfx_edge_face(int32_t slot, const face* f, int32_t window) {
  // Clearing comes before the checks so that a rejected face leaves the slot empty; a
  // gfx_edge_spans call after it cannot draw an earlier face.
  gfx_edge_clear(slot);
  if (!slot_table(slot) || !f || !f->a || !f->b || !f->c || window < 1 || window > 64) return 0;
  // The products are 64-bit so that they cannot overflow. With a width of 640 and window 2, sx
  // passes from -1280 to 1279; with a width of 0 no corner passes.
  const int64_t w2 = int64_t{window} * screen_width, h2 = int64_t{window} * screen_height;
  const vertex* v[3] = {f->a, f->b, f->c};
  for (const vertex* p : v)
    if (p->sx < -w2 || p->sx >= w2 || p->sy < -h2 || p->sy >= h2) return 0;
  gfx_edge_add(slot, f->a->sx, f->a->sy, f->b->sx, f->b->sy);
  gfx_edge_add(slot, f->a->sx, f->a->sy, f->c->sx, f->c->sy);
  gfx_edge_add(slot, f->b->sx, f->b->sy, f->c->sx, f->c->sy);
  return 1;
}

void gfx_face_spans_rows(uint32_t* frame, const face* f, int32_t window, int32_t y0, int32_t y1,
                         gfx_span_fn op, void* ctx) {
  if (!f || !f->a || !f->b || !f->c || window < 1 || window > 64 || !frame || !op) return;
  const int64_t w2 = int64_t{window} * screen_width, h2 = int64_t{window} * screen_height;
  const vertex* v[3] = {f->a, f->b, f->c};
  for (const vertex* p : v)
    if (p->sx < -w2 || p->sx >= w2 || p->sy < -h2 || p->sy >= h2) return;
  const int32_t w = screen_width, h = screen_height;
  if (w <= 0 || h <= 0) return;
  if (y0 < 0) y0 = 0;
  if (y1 > h) y1 = h;
  // The walks record rows between their ends' rows only.
  int32_t top = f->a->sy, bottom = f->a->sy;
  for (const vertex* p : v) {
    top = p->sy < top ? p->sy : top;
    bottom = p->sy > bottom ? p->sy : bottom;
  }
  // Narrowing to the rows between the corners avoids resetting and scanning rows that would stay
  // empty: corners on rows 10 to 20 cut a band of 0..32 to y0 = 10, y1 = 21.
  if (top > y0) y0 = top;
  if (bottom + 1 < y1) y1 = bottom + 1;
  if (y0 >= y1) return;
  // The scratch only grows, so just this band's n entries are reset. op must not call this
  // function again on the same thread, because the inner call would overwrite extents still being
  // read.
  thread_local std::vector<int32_t> min_x, max_x;
  const size_t n = static_cast<size_t>(y1 - y0);
  if (min_x.size() < n) {
    min_x.resize(n);
    max_x.resize(n);
  }
  for (size_t i = 0; i < n; ++i) {
    min_x[i] = gfx_edge_empty_min;
    max_x[i] = gfx_edge_empty_max;
  }
  int32_t* mn = min_x.data() - y0;
  int32_t* mx = max_x.data() - y0;
  // The walks are given the whole frame height, so rows outside the band are dropped here; the
  // scratch has entries for y0..y1 - 1 only.
  const auto rec = [&](int32_t y, int32_t x) {
    if (y < y0 || y >= y1) return;
    if (x < mn[y]) mn[y] = x;
    if (x > mx[y]) mx[y] = x;
  };
  gfx_edge_walk_ends(f->a->sx, f->a->sy, f->b->sx, f->b->sy, h, rec);
  gfx_edge_walk_ends(f->a->sx, f->a->sy, f->c->sx, f->c->sy, h, rec);
  gfx_edge_walk_ends(f->b->sx, f->b->sy, f->c->sx, f->c->sy, h, rec);
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t lo = mn[y], hi = mx[y];
    if (lo == gfx_edge_empty_min || hi == gfx_edge_empty_max || lo > hi || hi < 0 || lo >= w) continue;
    const int32_t a = lo < 0 ? 0 : lo;
    const int32_t b = hi > w - 1 ? w - 1 : hi;
    op(frame + static_cast<size_t>(y) * static_cast<size_t>(w) + a, a, y, b - a + 1, ctx);
  }
}

void gfx_fill_face_rows(uint32_t* frame, const face* f, const uint8_t* colour, int32_t y0, int32_t y1) {
  if (!colour) return;
  // Red goes in the third byte and blue in the lowest: colour 255, 128, 0 packs to 0xff8000.
  uint32_t packed = static_cast<uint32_t>(colour[0]) << 16 | static_cast<uint32_t>(colour[1]) << 8 |
                    colour[2];
  // Window 2 matches the default of gfx_edge_face, so a band accepts exactly the faces that
  // gfx_fill_face does.
  gfx_face_spans_rows(frame, f, 2, y0, y1, solid_run, &packed);
}

void gfx_fill_face(uint32_t* frame, int32_t slot, const face* f, const uint8_t* colour) {
  // gfx_edge_face runs first, so the slot is cleared even when colour is null.
  if (!gfx_edge_face(slot, f) || !colour) return;
  uint32_t packed = static_cast<uint32_t>(colour[0]) << 16 | static_cast<uint32_t>(colour[1]) << 8 |
                    colour[2];
  gfx_edge_spans(slot, frame, solid_run, &packed);
}

namespace {
// A frame to draw in and every corner within the colour fillers' window.
bool tri_accepted(const int32_t* sx, const int32_t* sy) {
  const int32_t w = screen_width, h = screen_height;
  if (w <= 0 || h <= 0) return false;
  const int64_t w2 = int64_t{2} * w, h2 = int64_t{2} * h;
  for (int k = 0; k < 3; ++k)
    if (sx[k] < -w2 || sx[k] >= w2 || sy[k] < -h2 || sy[k] >= h2) return false;
  return true;
}
}  // namespace

// Keeps extents for all h rows, applies the y0..y1 band only in the final loop and tests each x
// against the frame edge.
void gfx_fill_tri_ref(uint32_t* frame, const int32_t* sx, const int32_t* sy, const uint8_t* colour, int32_t y0,
                      int32_t y1) {
  if (!frame || !sx || !sy || !colour || !tri_accepted(sx, sy)) return;
  const int32_t w = screen_width, h = screen_height;
  std::vector<int32_t> min_x(static_cast<size_t>(h), gfx_edge_empty_min), max_x(static_cast<size_t>(h), gfx_edge_empty_max);
  const auto rec = [&](int32_t y, int32_t x) {
    min_x[size_t(y)] = x < min_x[size_t(y)] ? x : min_x[size_t(y)];
    max_x[size_t(y)] = x > max_x[size_t(y)] ? x : max_x[size_t(y)];
  };
  gfx_edge_walk(sx[0], sy[0], sx[1], sy[1], h, rec);
  gfx_edge_walk(sx[0], sy[0], sx[2], sy[2], h, rec);
  gfx_edge_walk(sx[1], sy[1], sx[2], sy[2], h, rec);
  const uint32_t packed = static_cast<uint32_t>(colour[0]) << 16 | static_cast<uint32_t>(colour[1]) << 8 | colour[2];
  for (int32_t y = y0 < 0 ? 0 : y0; y < h && y < y1; ++y) {
    const int32_t lo = min_x[size_t(y)], hi = max_x[size_t(y)];
    // A row no edge reached still holds 777777 and -777777, so lo > hi catches it without a test
    // for the markers.
    if (lo > hi || hi < 0 || lo >= w) continue;
    for (int32_t x = lo < 0 ? 0 : lo; x <= hi && x < w; ++x) frame[static_cast<size_t>(y) * size_t(w) + size_t(x)] = packed;
  }
}

namespace {
// The most rows fill_tri_rows can take, since it sizes that function's stack arrays; gfx_fill_tri
// must send anything taller another way.
constexpr int32_t kTriRows = 64;

// n >= 1 pixels. Four at a time, the last four overlapping the ones before: the same pixels get
// the same value, in a quarter of the stores.
inline void fill_span(uint32_t* p, int32_t n, uint32_t packed) {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(packed));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    // With n = 7 the loop stores pixels 0..3 and this store covers 3..6. It needs n >= 4, or it
    // would begin before p.
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);
    return;
  }
#endif
  for (int32_t i = 0; i < n; ++i) p[i] = packed;
}

// A leaf of at most kTriRows rows r0..r1, its walks inlined: the leaves come by the ten thousand
// a frame, so the three calls and their setup weigh as much as the walks.
[[gnu::flatten]] void fill_tri_rows(uint32_t* frame, const int32_t* sx, const int32_t* sy, const uint8_t* colour,
                                    int32_t r0, int32_t r1) {
  const int32_t w = screen_width;
  constexpr int32_t kRows = kTriRows;
  int32_t mn[kRows], mx[kRows];
  for (int32_t i = 0; i <= r1 - r0; ++i) mn[i] = gfx_edge_empty_min, mx[i] = gfx_edge_empty_max;
  // The walks stop below row r1; rows above r0 are passed over.
  const auto rec = [&](int32_t y, int32_t x) {
    // Without this test a row above the band would give a negative index.
    if (y < r0) return;
    const int32_t i = y - r0;
    mn[i] = x < mn[i] ? x : mn[i];
    mx[i] = x > mx[i] ? x : mx[i];
  };
  gfx_edge_walk_ends(sx[0], sy[0], sx[1], sy[1], r1 + 1, rec);
  gfx_edge_walk_ends(sx[0], sy[0], sx[2], sy[2], r1 + 1, rec);
  gfx_edge_walk_ends(sx[1], sy[1], sx[2], sy[2], r1 + 1, rec);
  const uint32_t packed = static_cast<uint32_t>(colour[0]) << 16 | static_cast<uint32_t>(colour[1]) << 8 | colour[2];
  uint32_t* row = frame + static_cast<size_t>(r0) * static_cast<size_t>(w);
  for (int32_t i = 0; i <= r1 - r0; ++i, row += w) {
    const int32_t first = mn[i], last = mx[i];
    if (first > last || last < 0 || first >= w) continue;
    const int32_t a = first < 0 ? 0 : first, b = last > w - 1 ? w - 1 : last;
    fill_span(row + a, b - a + 1, packed);
  }
}
}  // namespace

void gfx_fill_tri(uint32_t* frame, const int32_t* sx, const int32_t* sy, const uint8_t* colour, int32_t y0,
                  int32_t y1) {
  if (!frame || !sx || !sy || !colour || !tri_accepted(sx, sy)) return;
  const int32_t h = screen_height;
  // The walks reach only rows between their ends' rows.
  int32_t top = sy[0], bottom = sy[0];
  for (int k = 1; k < 3; ++k) {
    top = sy[k] < top ? sy[k] : top;
    bottom = sy[k] > bottom ? sy[k] : bottom;
  }
  const int32_t lo = y0 > 0 ? y0 : 0, hi = y1 < h ? y1 - 1 : h - 1;
  // r0 and r1 are both inclusive and bound the rows shared by the triangle, the band and the
  // frame.
  const int32_t r0 = top < lo ? lo : top, r1 = bottom > hi ? hi : bottom;
  if (r0 > r1) return;
  // Rows 0..63 still fit the stack arrays, while 0..64 take the route through the thread's
  // vectors. That route reads only sx and sy of the corners, so a temporary face with everything
  // else zeroed is enough.
  if (r1 - r0 >= kTriRows) {
    vertex v[3]{};
    for (int k = 0; k < 3; ++k) v[k].sx = sx[k], v[k].sy = sy[k];
    face f{};
    f.a = &v[0], f.b = &v[1], f.c = &v[2];
    gfx_fill_face_rows(frame, &f, colour, r0, r1 + 1);
    return;
  }
  fill_tri_rows(frame, sx, sy, colour, r0, r1);
}

void gfx_fill_face_alpha(uint32_t* frame, int32_t slot, const face* f, const uint8_t* colour,
                         int32_t opacity) {
  if (!gfx_edge_face(slot, f) || !colour || !coltab) return;
  // Many faces of one mesh share a colour and level: keep the last tables per thread.
  thread_local span_blend_tables tables;
  thread_local uint32_t tables_key = 0xffffffffu;
  thread_local const uint8_t* tables_coltab = nullptr;
  // The level needs 7 bits, so the low byte is at most 127 and no key equals the starting
  // 0xffffffff; the first call therefore builds the tables. Opacities 200 and 201 both give level
  // 100 and share them.
  const uint32_t key = static_cast<uint32_t>(colour[0]) << 24 | static_cast<uint32_t>(colour[1]) << 16 |
                       static_cast<uint32_t>(colour[2]) << 8 | static_cast<uint32_t>((opacity & 255) >> 1);
  if (key != tables_key || tables_coltab != coltab) {
    span_blend_tables_build(&tables, colour[0], colour[1], colour[2], (opacity & 255) >> 1);
    tables_key = key;
    tables_coltab = coltab;
  }
  gfx_edge_spans(slot, frame, blend_run, &tables);
}

// Puts the slots back to their state without tables: adding edges or taking spans does nothing
// until gfx_edge_clear allocates again. No thread may be using a slot during this call.
void gfx_edge_tables_free() {
  for (gfx_edge_table& t : gfx_edge_tables) {
    std::free(t.min_x);
    std::free(t.max_x);
    t = gfx_edge_table{nullptr, nullptr, 0, 0, -1};
  }
}

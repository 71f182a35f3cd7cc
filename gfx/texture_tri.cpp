#include "gfx/texture_tri.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/texture_tri_kernels.h"
#include "gfx/trifill.h"

namespace {
r3d_texture_rows g_slot_rows[gfx_render_slots];
r3d_shrunk_face g_slot_shrunk[gfx_render_slots];

// The calling thread's cover of rows: one bit a pixel of rows y0 .. y1 - 1, set once written,
// each row in `words` 64-bit words. Bits rather than bytes keep the whole frame's cover in the
// near caches: faces drawn nearest first land all over it.
struct row_marks {
  std::vector<uint64_t> bits;
  int32_t y0 = 0, y1 = 0, width = 0, words = 0;
  bool open = false;
};
thread_local row_marks g_row_marks;

struct track {
  double x, u, v, w;
};

inline void step(track& t, const track& d) {
  t.x += d.x;
  t.u += d.u;
  t.v += d.v;
  t.w += d.w;
}

// k increments at once, for rows above the frame.
inline void skip_rows(track& t, const track& d, int64_t k) {
  const double kd = static_cast<double>(k);
  t.x += d.x * kd;
  t.u += d.u * kd;
  t.v += d.v * kd;
  t.w += d.w * kd;
}

inline track slope(const track& a, const track& b, int64_t ya, int64_t yb) {
  const int64_t dy = yb - ya;
  if (dy < 1 && dy > -1) return {0, 0, 0, 0};
  const double d = static_cast<double>(dy);
  return {(b.x - a.x) / d, (b.u - a.u) / d, (b.v - a.v) / d, (b.w - a.w) / d};
}

// Clamps a screen value to a range where int conversion is defined.
inline int32_t to_int_clamped(double t) {
  if (!(t > -2147483648.0)) return INT32_MIN;
  if (!(t < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(t);
}
}  // namespace

int32_t r3d_texture_rows_fill(r3d_texture_rows* t, const image* texture) {
  if (!t) return 0;
  if (!texture || texture->kind != 2 || !texture->pixels || texture->width < 1 ||
      texture->height < 1) {
    t->width = 0;
    t->rows = 0;
    t->source = nullptr;
    return 0;
  }
  if (t->source == texture->pixels && t->width == texture->width &&
      t->source_height == texture->height)
    return 1;
  const int32_t rows = texture->height < r3d_texture_rows_max ? texture->height
                                                               : r3d_texture_rows_max;
  const uint32_t* base = reinterpret_cast<const uint32_t*>(texture->pixels);
  const size_t stride = static_cast<size_t>(texture->width);
  for (int32_t y = 0; y < rows; ++y) t->row[y] = base + static_cast<size_t>(y) * stride;
  for (int32_t y = rows; y < r3d_texture_rows_max; ++y) t->row[y] = t->row[rows - 1];
  t->width = texture->width;
  t->rows = rows;
  t->source = texture->pixels;
  t->source_height = texture->height;
  return 1;
}

r3d_texture_rows* r3d_slot_texture_rows(int32_t slot) {
  if (slot < 0 || slot >= gfx_render_slots) return nullptr;
  return &g_slot_rows[slot];
}

namespace {
// Columns x0 .. x1 - 1 of the row, less those the cover holds; the pixels left are textured with
// the values the whole span gives them (the additions replayed over the covered columns), and
// the span joins the cover.
void span_under(uint32_t* row, const r3d_texture_rows* rows, int32_t x0, int32_t x1, double u,
                double v, double w, double du, double dv, double dw, r3d_cover* c, int64_t y) {
  int32_t* n = &c->count[static_cast<size_t>(y)];
  int32_t* e = &c->ends[static_cast<size_t>(y) * c->per_row * 2];
  int32_t at = x0;  // the column u, v, w belong to
  auto open_run = [&](int32_t a, int32_t b) {
    for (; at < a; ++at) {
      u += du;
      v += dv;
      w += dw;
    }
    tex_span(row + a, b - a, u, v, w, du, dv, dw, rows->row, rows->width - 1, r3d_texture_rows_max - 1);
  };
  int32_t from = x0;
  for (int32_t i = 0; i < *n && from < x1; ++i) {
    const int32_t a = e[2 * i], b = e[2 * i + 1];
    if (b <= from) continue;
    if (a >= x1) break;
    if (a > from) open_run(from, a);
    from = b;
  }
  if (from < x1) open_run(from, x1);
  // Join [x0, x1) with the intervals it meets.
  int32_t lo = x0, hi = x1, k = 0, out = 0;
  int32_t merged[2 * (r3d_cover_faces_max + 1)];
  bool placed = false;
  for (; k < *n; ++k) {
    const int32_t a = e[2 * k], b = e[2 * k + 1];
    if (b < lo) {
      merged[out++] = a, merged[out++] = b;
    } else if (a > hi) {
      if (!placed) merged[out++] = lo, merged[out++] = hi, placed = true;
      merged[out++] = a, merged[out++] = b;
    } else {
      lo = a < lo ? a : lo;
      hi = b > hi ? b : hi;
    }
  }
  if (!placed) merged[out++] = lo, merged[out++] = hi;
  for (int32_t i = 0; i < out; ++i) e[i] = merged[i];
  *n = out / 2;
}
}  // namespace

namespace {
// The first column from x on, below end, whose bit is set (`set`) or clear; end when none.
// A word of 64 columns a look: open and covered stretches are often long.
int32_t next_mark(const uint64_t* bits, int32_t x, int32_t end, bool set) {
  if (x >= end) return end;
  const uint64_t flip = set ? 0 : ~uint64_t{0};
  int32_t i = x >> 6;
  uint64_t hits = (bits[i] ^ flip) & (~uint64_t{0} << (x & 63));
  while (!hits) {
    if ((++i << 6) >= end) return end;
    hits = bits[i] ^ flip;
  }
  const int32_t found = (i << 6) + __builtin_ctzll(hits);
  return found < end ? found : end;
}

// Sets the bits of columns a .. b - 1 (a < b).
void set_marks(uint64_t* bits, int32_t a, int32_t b) {
  int32_t i = a >> 6;
  const int32_t last = (b - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (a & 63);
  const uint64_t tail = ~uint64_t{0} >> (63 - ((b - 1) & 63));
  if (i == last) {
    bits[i] |= head & tail;
    return;
  }
  bits[i++] |= head;
  for (; i < last; ++i) bits[i] = ~uint64_t{0};
  bits[last] |= tail;
}

// The pixels of a span's run x0 .. x1 - 1 that the marks leave open, each with the sums it has
// in the whole run: the tracks are stepped one addition a pixel up to each open stretch.
void marked_run(uint32_t* dst, int32_t x0, int32_t x1, double u, double v, double w, double du,
                double dv, double dw, const r3d_texture_rows* rows, uint64_t* marks) {
  int32_t at = x0;  // the pixel u, v, w belong to
  for (int32_t x = x0; x < x1;) {
    const int32_t a = next_mark(marks, x, x1, false);
    if (a >= x1) return;
    const int32_t b = next_mark(marks, a + 1, x1, true);
    for (; at < a; ++at) {
      u += du;
      v += dv;
      w += dw;
    }
    tex_span(dst + a, b - a, u, v, w, du, dv, dw, rows->row, rows->width - 1,
             r3d_texture_rows_max - 1);
    set_marks(marks, a, b);
    x = b;
  }
}
}  // namespace

int32_t r3d_cover_rows_open(int32_t y0, int32_t y1) {
  row_marks& c = g_row_marks;
  c.open = false;
  const int32_t w = screen_width;
  if (y0 < 0) y0 = 0;
  if (y1 > screen_height) y1 = screen_height;
  if (w <= 0 || y1 < y0) y1 = y0;
  const int32_t words = w > 0 ? (w + 63) / 64 : 0;
  const size_t n = static_cast<size_t>(y1 - y0) * static_cast<size_t>(words);
  if (c.bits.size() < n) {
    try {
      c.bits.resize(n);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  if (n) std::memset(c.bits.data(), 0, n * sizeof(uint64_t));
  c.y0 = y0;
  c.y1 = y1;
  c.width = w;
  c.words = words;
  c.open = true;
  return 1;
}

void r3d_cover_rows_close() { g_row_marks.open = false; }

namespace {
void span_textured(uint32_t* dst, const r3d_texture_rows* rows, double xa, double xb, double ua,
                   double ub, double va, double vb, double wa, double wb, int64_t row_start,
                   uint8_t skip, r3d_cover* cover, int64_t y) {
  if (!rows || rows->width < 1 || rows->rows < 1) return;
  const int32_t W = screen_width;
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ua, ub);
    std::swap(va, vb);
    std::swap(wa, wb);
  }
  const double xl = xa, xr = xb;
  if (!(xr - xl > 0) || xr <= 0 || xl >= W) return;
  const double n = xr - xl + 1;
  const double du = (ub - ua) / n, dv = (vb - va) / n, dw = (wb - wa) / n;
  double first = std::trunc(xl);
  double end = first + std::trunc(n);
  double u = ua, v = va, w = wa;
  if (first < 0) {
    u += du * -xl;
    v += dv * -xl;
    w += dw * -xl;
    first = 0;
  }
  if (end > W) end = W;
  if (skip || !dst || !(end > first)) return;
  const int32_t x0 = static_cast<int32_t>(first), x1 = static_cast<int32_t>(end);
  if (cover) {
    span_under(dst + row_start, rows, x0, x1, u, v, w, du, dv, dw, cover, y);
    return;
  }
  const row_marks& m = g_row_marks;
  if (m.open && W == m.width) {
    if (y < m.y0 || y >= m.y1) return;
    uint64_t* marks = const_cast<uint64_t*>(m.bits.data()) + (y - m.y0) * m.words;
    marked_run(dst + row_start, x0, x1, u, v, w, du, dv, dw, rows, marks);
    return;
  }
  tex_span(dst + row_start + x0, x1 - x0, u, v, w, du, dv, dw, rows->row, rows->width - 1,
           r3d_texture_rows_max - 1);
}
}  // namespace

void r3d_span_textured(uint32_t* dst, const r3d_texture_rows* rows, double xa, double xb,
                       double ua, double ub, double va, double vb, double wa, double wb,
                       int64_t row_start, uint8_t skip) {
  const int64_t W = screen_width;
  span_textured(dst, rows, xa, xb, ua, ub, va, vb, wa, wb, row_start, skip, nullptr, W > 0 ? row_start / W : 0);
}

namespace {
// The face's rows lo .. hi - 1 (at most the frame's): every row above lo is still stepped one
// by one, so the tracks reach a band of rows with the very sums the whole face has there.
void draw_face(uint32_t* dst, r3d_texture_rows* rows, const face* f, uint8_t skip, r3d_cover* cover,
               int64_t lo, int64_t hi) {
  if (!rows || !f || !f->a || !f->b || !f->c) return;
  if (!r3d_texture_rows_fill(rows, f->texture)) return;
  const int64_t W = screen_width, H = screen_height;
  if (W <= 0 || H <= 0) return;
  if (hi > H) hi = H;
  const float tw = static_cast<float>(f->texture->width - 1);
  const float th = static_cast<float>(f->texture->height - 1);

  track c[3];
  int64_t y[3];
  const vertex* p[3] = {f->a, f->b, f->c};
  for (int i = 0; i < 3; ++i) {
    // 1/z must be finite and positive for the divisions back to texels to mean anything.
    const float z = p[i]->tz;
    if (!(z > 0.0f) || !std::isfinite(z)) return;
    const double w = 1.0 / static_cast<double>(z);
    c[i] = {static_cast<double>(p[i]->sx), static_cast<double>(p[i]->u * tw) * w,
            static_cast<double>(p[i]->v * th) * w, w};
    y[i] = p[i]->sy;
  }
  auto order = [&](int i, int j) {
    if (y[i] > y[j]) {
      std::swap(y[i], y[j]);
      std::swap(c[i], c[j]);
    }
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
  // Rows y0 .. y2 - 1 are drawn: a face wholly outside the band draws nothing there.
  if (y[2] <= lo || y[0] >= hi) return;

  const track d01 = slope(c[0], c[1], y[0], y[1]);
  const track d12 = slope(c[1], c[2], y[1], y[2]);
  const track d02 = slope(c[0], c[2], y[0], y[2]);

  auto span = [&](const track& a, const track& b, int64_t row) {
    span_textured(dst, rows, a.x, b.x, a.u, b.u, a.v, b.v, a.w, b.w, row * W, skip, cover, row);
  };

  track lng = c[0];
  track sht = c[0];
  // Upper half: rows y0 .. y1 - 1.
  {
    int64_t row = y[0];
    if (row < 0) {
      const int64_t k = (y[1] < 0 ? y[1] : 0) - row;
      skip_rows(lng, d02, k);
      skip_rows(sht, d01, k);
      row += k;
    }
    for (; row < y[1]; ++row) {
      if (row >= hi) return;
      step(lng, d02);
      step(sht, d01);
      if (row >= lo) span(lng, sht, row);
    }
  }
  // Lower half: the short track continues from the middle corner down edge 1 -> 2.
  sht = c[1];
  {
    int64_t row = y[1];
    if (row < 0) {
      const int64_t k = (y[2] < 0 ? y[2] : 0) - row;
      skip_rows(lng, d02, k);
      skip_rows(sht, d12, k);
      row += k;
    }
    for (; row < y[2]; ++row) {
      if (row >= hi) return;
      step(lng, d02);
      step(sht, d12);
      if (row >= lo) span(lng, sht, row);
    }
  }
}

}  // namespace

void r3d_draw_face_textured(uint32_t* dst, int32_t slot, const face* f, uint8_t skip) {
  draw_face(dst, r3d_slot_texture_rows(slot), f, skip, nullptr, 0, screen_height);
}

void r3d_draw_face_textured_rows(uint32_t* dst, const face* f, int32_t y0, int32_t y1) {
  // Each thread keeps its own table: bands of one face run on several threads at once.
  thread_local std::unique_ptr<r3d_texture_rows> rows;
  if (!rows) rows.reset(new (std::nothrow) r3d_texture_rows{});
  draw_face(dst, rows.get(), f, 0, nullptr, y0 < 0 ? 0 : y0, y1);
}

void r3d_cover_reset(r3d_cover* c, int32_t rows, int32_t faces) {
  c->rows = rows > 0 ? rows : 0;
  c->per_row = faces < 1 ? 1 : faces > r3d_cover_faces_max ? r3d_cover_faces_max : faces;
  c->count.assign(static_cast<size_t>(c->rows), 0);
  c->ends.resize(static_cast<size_t>(c->rows) * c->per_row * 2);
  c->drawn = 0;
}

void r3d_draw_face_textured_under(uint32_t* dst, int32_t slot, const face* f, r3d_cover* c) {
  if (!c || c->rows != screen_height || c->drawn >= c->per_row) return;
  ++c->drawn;
  draw_face(dst, r3d_slot_texture_rows(slot), f, 0, c, 0, screen_height);
}

void r3d_textured_face_drawer(uint32_t* dst, int32_t slot, face* f) {
  r3d_draw_face_textured(dst, slot, f, 0);
}

int32_t r3d_shrink_face_into(r3d_shrunk_face* out, const face* f, float factor) {
  if (!out || !f || !f->a || !f->b || !f->c) return 0;
  out->v[0] = *f->a;
  out->v[1] = *f->b;
  out->v[2] = *f->c;
  out->f = *f;
  out->f.a = &out->v[0];
  out->f.b = &out->v[1];
  out->f.c = &out->v[2];
  const float cx = static_cast<float>(int64_t{f->a->sx} + f->b->sx + f->c->sx) / 3.0f;
  const float cy = static_cast<float>(int64_t{f->a->sy} + f->b->sy + f->c->sy) / 3.0f;
  const double fac = factor;
  for (vertex& v : out->v) {
    v.sx = to_int_clamped(std::trunc((static_cast<double>(v.sx) - cx) * fac + cx));
    v.sy = to_int_clamped(std::trunc((static_cast<double>(v.sy) - cy) * fac + cy));
  }
  return 1;
}

face* r3d_shrink_face(int32_t slot, const face* f, float factor) {
  if (slot < 0 || slot >= gfx_render_slots) return nullptr;
  if (!r3d_shrink_face_into(&g_slot_shrunk[slot], f, factor)) return nullptr;
  return &g_slot_shrunk[slot].f;
}

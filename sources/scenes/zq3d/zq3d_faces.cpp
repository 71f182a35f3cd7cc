// zq-3d's face drawers, one per drawing pass, reading the row's draw state (slot = row), and
// the drawing of the row's primitive list that the dots drawer fills.
#include <cmath>
#include <cstring>
#include <new>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/clip.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/rings.h"
#include "gfx/texture_tri.h"
#include "gfx/trifill.h"
#include "gfx/trifill_frame.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
constexpr double full_turn = 6.283185306;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < 4; }

// Screen coordinates stay integers far from the 32-bit limits.
int32_t to_screen(double v) {
  if (!(v > -1073741824.0)) return -1073741824;
  if (v > 1073741824.0) return 1073741824;
  return static_cast<int32_t>(v);
}

// The colour of a filled face: darker as its normal turns sideways, by the flat level.
void shaded(const face* f, const zq3d_draw_state& s, uint8_t out[3]) {
  const float n = f->normal ? f->normal->tx : 0.0f;
  int32_t i = static_cast<int32_t>(255.0f * n);
  if (i < 0) i = -i;
  if (i > 255) i = 255;
  i ^= 255;
  const int64_t L = s.flat_level;
  const int64_t k = 255 - L + (L * i) / 256;
  for (int c = 0; c < 3; ++c) {
    const int64_t v = (int64_t{s.colour ? s.colour[c] : 0} * k) / 256;
    out[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// Effect 3: corners folded about (1000, 500), in the mesh's projected vertices themselves.
void fold(face* f, float E) {
  vertex* a = f->a;
  vertex* b = f->b;
  vertex* c = f->c;
  auto dist = [](const vertex* v) {
    const double dx = v->sx - 1000.0, dy = v->sy - 500.0;
    return std::sqrt(dx * dx + dy * dy);
  };
  const double da = dist(a), db = dist(b), dc = dist(c);
  if (a->sx > a->sx / 50 + 1000 || da < 150) a->sx = to_screen(1000 - (a->sx - 1000) / E);
  if (a->sy > a->sy / 100 + 500 || da < 100) a->sy = to_screen(500 - (a->sy - 500) / E);
  if (b->sx > 968 || db < 50) b->sx = to_screen((2000.0 - b->sx) - b->sy / E);
  if (b->sy > 468 || db < 100) b->sy = to_screen((1000.0 - b->sy) - b->sx / E);
  if (c->sx > 936 || dc < 100) c->sx = to_screen(1000 - (c->sx - 1000) / E);
  if (c->sy > 436 || dc < 100) c->sy = to_screen(500 - (c->sy - 500) / E);
}

// ---- the dots drawer's corner index -------------------------------------------------------
// An open-addressed set of the sprites in the row's list, keyed by position, colour and size:
// the same answers as scanning the list, without the scan. A slot is live only in the current
// generation, so emptying the list empties the set in one step.
constexpr uint32_t index_slots = 1u << 15;  // twice the list's capacity
struct dot_index {
  uint32_t gen[index_slots];
  int32_t entry[index_slots];
  uint32_t current;
};
dot_index* indexes[4];
}  // namespace

bool zq3d_dots_use_index = true;

namespace {

uint32_t key_hash(int32_t x, int32_t y, uint8_t c, uint8_t s) {
  uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(y) * 0x85EBCA77u;
  h ^= (uint32_t{c} << 8 | s) * 0xC2B2AE3Du;
  h ^= h >> 15;
  return h & (index_slots - 1);
}

bool same(const zq3d_prim& p, int32_t x, int32_t y, uint8_t c, uint8_t s) {
  return p.x1 == x && p.y1 == y && p.colour == c && p.size == s;
}

// Appends the sprite unless the row's list holds it; a full list takes no more.
void add_dot(int32_t row, int32_t x, int32_t y, uint8_t c, uint8_t s, uint8_t opacity) {
  zq3d_prim* list = zq3d_prim_lists[row];
  if (!list) return;
  int32_t& count = zq3d_prim_counts[row];
  dot_index* ix = zq3d_dots_use_index ? indexes[row] : nullptr;
  uint32_t h = key_hash(x, y, c, s);
  if (ix) {
    for (; ix->gen[h] == ix->current; h = (h + 1) & (index_slots - 1))
      if (same(list[ix->entry[h]], x, y, c, s)) return;
  } else if (zq3d_dots_find_plain(row, x, y, c, s)) {
    return;
  }
  if (count >= zq3d_prim_capacity) return;
  zq3d_prim& p = list[count];
  p.x1 = x;
  p.y1 = y;
  p.kind = 2;
  p.colour = c;
  p.opacity = opacity;
  p.size = s;
  if (ix) {
    ix->gen[h] = ix->current;
    ix->entry[h] = count;
  }
  ++count;
}

int32_t wrap(int64_t v, int32_t n) {
  const int64_t r = v % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}
}  // namespace

void zq3d_dots_index_clear(int32_t row) {
  if (!valid_slot(row)) return;
  zq3d_prim_counts[row] = 0;
  if (!indexes[row]) indexes[row] = new (std::nothrow) dot_index{};
  dot_index* ix = indexes[row];
  if (!ix) return;  // without the index the plain scan answers
  if (++ix->current == 0) {
    std::memset(ix->gen, 0, sizeof ix->gen);
    ix->current = 1;
  }
}

int zq3d_dots_find_plain(int32_t row, int32_t x, int32_t y, uint8_t colour, uint8_t size) {
  if (!valid_slot(row) || !zq3d_prim_lists[row]) return 0;
  for (int32_t i = 0; i < zq3d_prim_counts[row]; ++i)
    if (same(zq3d_prim_lists[row][i], x, y, colour, size)) return 1;
  return 0;
}

void zq3d_face_flat(uint32_t* dst, int32_t slot, face* f) {
  if (!valid_slot(slot) || !f) return;
  uint8_t c[3];
  shaded(f, zq3d_draw[slot], c);
  gfx_fill_face(dst, slot, f, c);
}

void zq3d_face_flat_tint(uint32_t* dst, int32_t slot, face* f) {
  if (!valid_slot(slot) || !f) return;
  uint8_t c[3];
  shaded(f, zq3d_draw[slot], c);
  gfx_fill_face_tint(dst, slot, f, c);
}

void zq3d_face_lines(uint32_t* dst, int32_t slot, face* f) {
  if (!valid_slot(slot) || !f) return;
  const zq3d_draw_state& s = zq3d_draw[slot];
  static const uint8_t white[3] = {255, 255, 255};
  const uint8_t* colour = s.colour ? s.colour : white;
  // The fold divides by its level: level 0 leaves the corners.
  if (s.effect == 3 && s.effect_level != 0) fold(f, static_cast<float>(s.effect_level));
  if (s.line_step == 1) gfx_face_outline_aa_alpha(dst, f, colour, s.opacity);
  else gfx_face_outline_aa_step(dst, f, s.line_step < 1 ? 1 : s.line_step, colour, s.opacity);
}

namespace {
// Effect 4's moved copy of the face: its own corners, the mesh untouched.
struct moved_face {
  vertex v[3];
  face g;
};

void move_face(const face* f, int32_t level, moved_face* out) {
  const double E = static_cast<float>(level) / 10.0f;
  const int32_t i = f->index;
  const int32_t ax = f->a->sx;
  const double D = std::sin(5 * E / (i + 2)) * (E + i / 128);
  vertex* v = out->v;
  v[0] = *f->a;
  v[1] = *f->b;
  v[2] = *f->c;
  const double rise = E / 8 + (ax + i * E) / 512;
  int64_t cx = 0, cy = 0;
  for (int k = 0; k < 3; ++k) {
    vertex& c = v[k];
    c.sx = to_screen(c.sx + D);
    c.sy = to_screen(c.sy - rise);
    cx += c.sx;
    cy += c.sy;
  }
  cx /= 3;
  cy /= 3;
  const double angle = i * E / 204800;
  const double ca = std::cos(angle), sa = std::sin(angle);
  for (int k = 0; k < 3; ++k) {
    vertex& c = v[k];
    const double dx = static_cast<double>(c.sx - cx), dy = static_cast<double>(c.sy - cy);
    c.sx = to_screen(static_cast<double>(cx) + dx * ca - dy * sa);
    c.sy = to_screen(static_cast<double>(cy) + dx * sa + dy * ca);
  }
  out->g = *f;
  out->g.a = &v[0];
  out->g.b = &v[1];
  out->g.c = &v[2];
}

// A filled face's pixels lie on its corners' rows and between them.
bool face_meets(const face* f, int32_t y0, int32_t y1) {
  if (!f->a || !f->b || !f->c) return true;  // the drawer itself turns it down
  const int32_t ya = f->a->sy, yb = f->b->sy, yc = f->c->sy;
  const int32_t top = ya < yb ? (ya < yc ? ya : yc) : (yb < yc ? yb : yc);
  const int32_t bottom = ya > yb ? (ya > yc ? ya : yc) : (yb > yc ? yb : yc);
  return bottom >= y0 && top < y1;
}

// The rows an outline's pixels can reach: its corners' rows, the ends lowered to H - 2 and one
// row below for the far pixel, with a row of slack each way for the cut to the frame.
bool outline_meets(const face* f, int32_t y0, int32_t y1) {
  int32_t top = f->a->sy, bottom = f->a->sy;
  for (const vertex* v : {f->b, f->c}) {
    top = v->sy < top ? v->sy : top;
    bottom = v->sy > bottom ? v->sy : bottom;
  }
  const int64_t lo = int64_t{top < screen_height - 2 ? top : screen_height - 2} - 2;
  const int64_t hi = int64_t{bottom} + 2;
  return hi >= y0 && lo < y1;
}
}  // namespace

void zq3d_scatter_corners(const face* f, int32_t level, int32_t out[6]) {
  if (!f || !f->a || !f->b || !f->c || !out) return;
  moved_face m;
  move_face(f, level, &m);
  for (int k = 0; k < 3; ++k) {
    out[2 * k] = m.v[k].sx;
    out[2 * k + 1] = m.v[k].sy;
  }
}

void zq3d_face_texture(uint32_t* dst, int32_t slot, face* f) {
  if (!valid_slot(slot) || !f) return;
  const zq3d_draw_state& s = zq3d_draw[slot];
  if (s.effect != 4) {
    r3d_draw_face_textured(dst, slot, f, 0);
    return;
  }
  moved_face m;
  move_face(f, s.effect_level, &m);
  r3d_draw_face_textured(dst, slot, &m.g, 0);
}

void zq3d_face_texture_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1) {
  if (!valid_slot(slot) || !f) return;
  const zq3d_draw_state& s = zq3d_draw[slot];
  if (s.effect != 4) {
    if (face_meets(f, y0, y1)) r3d_draw_face_textured_rows(dst, f, y0, y1);
    return;
  }
  moved_face m;
  move_face(f, s.effect_level, &m);
  r3d_draw_face_textured_rows(dst, &m.g, y0, y1);
}

void zq3d_face_flat_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1) {
  if (!valid_slot(slot) || !f || !face_meets(f, y0, y1)) return;
  uint8_t c[3];
  shaded(f, zq3d_draw[slot], c);
  gfx_fill_face_rows(dst, f, c, y0, y1);
}

void zq3d_face_flat_tint_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1) {
  if (!valid_slot(slot) || !f || !face_meets(f, y0, y1)) return;
  uint8_t c[3];
  shaded(f, zq3d_draw[slot], c);
  gfx_fill_face_tint_rows(dst, f, c, y0, y1);
}

void zq3d_face_lines_rows(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1) {
  if (!valid_slot(slot) || !f || !f->a || !f->b || !f->c || !outline_meets(f, y0, y1)) return;
  const zq3d_draw_state& s = zq3d_draw[slot];
  static const uint8_t white[3] = {255, 255, 255};
  const uint8_t* colour = s.colour ? s.colour : white;
  const gfx_row_window window(y0, y1);
  if (s.line_step == 1) gfx_face_outline_aa_alpha(dst, f, colour, s.opacity);
  else gfx_face_outline_aa_step(dst, f, s.line_step < 1 ? 1 : s.line_step, colour, s.opacity);
}

void zq3d_face_dots(uint32_t*, int32_t slot, face* f) {
  if (!valid_slot(slot) || !f) return;
  const zq3d_draw_state& s = zq3d_draw[slot];
  const int32_t* d = s.dot;  // col, size, size_wrap, sin, amp, mul, zsub, size_sin, size_amp, size_mul
  const int64_t now = eng_time_ms;
  const int64_t i = f->index;
  // A period of 0 stands still, as a period of 1 does.
  const int32_t period = d[3] != 0 ? d[3] : 1;
  const int32_t size_period = d[7] != 0 ? d[7] : 1;
  const int64_t p = (now - int64_t{d[5]} * i) % period;
  const int32_t c = wrap(static_cast<int64_t>(d[0] + d[4] / 2 +
                                              (d[4] / 2) * std::sin(full_turn * p / period)),
                         32);
  const int64_t q = (now - int64_t{d[9]} * i) % size_period;
  const double z = f->a->tz;
  const double sv = d[1] + d[8] / 2 + (d[8] / 2) * std::sin(full_turn * q / size_period) -
                    (d[6] / 1024.0) * z;
  int64_t size = sv > 1e9 ? 1000000000 : sv < -1e9 ? -1000000000 : static_cast<int64_t>(sv);
  if (d[2] == 0) size = size < 0 ? 0 : size > 39 ? 39 : size;
  else size = wrap(size, 40);
  const uint8_t opacity = static_cast<uint8_t>(s.opacity);
  for (const vertex* v : {f->a, f->b, f->c})
    add_dot(slot, v->sx, v->sy, static_cast<uint8_t>(c), static_cast<uint8_t>(size), opacity);
}

namespace {
// A disc fades out over the last 64 pixels towards each edge of the frame.
int32_t disc_opacity(const zq3d_prim& e, int32_t W, int32_t H) {
  auto fade = [](int32_t v, int32_t n) { return v < 64 ? 4 * v : v > n - 64 ? 4 * (n - v) : 255; };
  const int32_t fx = fade(e.x1, W), fy = fade(e.y1, H);
  return (e.opacity * (fx < fy ? fx : fy)) >> 8;
}

struct prims_job {
  uint32_t* frame;
  const zq3d_prim* list;
  int32_t count;
  const zq3d_params* p;
  bool fast;  // the colour table follows its formula: every sprite takes the fast alpha rows
};

// The list's primitives in rows y0 .. y1 - 1 only, in list order: bands drawn one after another
// give the list drawn whole.
void draw_prims_rows(void* ctx, int32_t y0, int32_t y1) {
  const auto& j = *static_cast<const prims_job*>(ctx);
  const int32_t W = screen_width, H = screen_height;
  const gfx_row_window window(y0, y1);
  for (int32_t i = 0; i < j.count; ++i) {
    const zq3d_prim& e = j.list[i];
    const uint8_t rgb[3] = {e.r, e.g, e.b};
    switch (e.kind) {
      case 0:
        gfx_line_aa(j.frame, e.x1, e.y1, e.x2, e.y2, rgb, e.opacity, 0);
        break;
      case 1:
        // A step of 0 would never end the line.
        gfx_line_aa_step(j.frame, e.x1, e.y1, e.x2, e.y2, e.colour ? e.colour : 1, rgb, e.opacity, 0);
        break;
      case 2: {
        const image* sprite = gfx_dot_sprite(e.colour, e.size);
        if (!sprite || !(e.x1 > 1 && e.x1 < W - 2 && e.y1 > 0 && e.y1 < H - 2)) break;
        const image& S = *sprite;
        // The sprite's rows inside the band: the same rectangle cut by rows.
        const int32_t top = e.y1 - (S.height >> 1);
        const int32_t a = top > y0 ? top : y0;
        const int32_t b = top + S.height < y1 ? top + S.height : y1;
        if (a >= b) break;
        if (blit_reads_as_32(&S))
          gfx_blit_alpha_checked(j.frame, e.x1 - (S.width >> 1), a, -1, b - a, &S, 0, a - top, e.opacity, j.fast);
        break;
      }
      case 3:
        if (j.p) gfx_disc_aa(j.frame, e.x1, e.y1, e.size, j.p->col[3], disc_opacity(e, W, H));
        break;
      default:
        break;
    }
  }
}
}  // namespace

void zq3d_draw_prims_ref(uint32_t* frame, int32_t row, const zq3d_params* p) {
  if (!valid_slot(row) || !zq3d_prim_lists[row]) return;
  const int32_t W = screen_width, H = screen_height;
  const zq3d_prim* list = zq3d_prim_lists[row];
  for (int32_t i = 0; i < zq3d_prim_counts[row]; ++i) {
    const zq3d_prim& e = list[i];
    const uint8_t rgb[3] = {e.r, e.g, e.b};
    switch (e.kind) {
      case 0:
        gfx_line_aa(frame, e.x1, e.y1, e.x2, e.y2, rgb, e.opacity, 0);
        break;
      case 1:
        gfx_line_aa_step(frame, e.x1, e.y1, e.x2, e.y2, e.colour ? e.colour : 1, rgb, e.opacity, 0);
        break;
      case 2: {
        const image* sprite = gfx_dot_sprite(e.colour, e.size);
        if (!sprite) break;
        const image& S = *sprite;
        if (e.x1 > 1 && e.x1 < W - 2 && e.y1 > 0 && e.y1 < H - 2)
          gfx_blit(frame, e.x1 - (S.width >> 1), e.y1 - (S.height >> 1), -1, -1, &S, 0, 0, 1, 0,
                   e.opacity);
        break;
      }
      case 3:
        gfx_disc_aa(frame, e.x1, e.y1, e.size, p->col[3], disc_opacity(e, W, H));
        break;
      default:
        break;
    }
  }
  zq3d_dots_index_clear(row);
}

void zq3d_draw_prims_band(uint32_t* frame, int32_t row, const zq3d_params* p, int32_t y0, int32_t y1) {
  if (!valid_slot(row) || !zq3d_prim_lists[row] || zq3d_prim_counts[row] <= 0) return;
  prims_job j{frame, zq3d_prim_lists[row], zq3d_prim_counts[row], p, gfx_blit_alpha_fast_allowed()};
  draw_prims_rows(&j, y0, y1);
}

void zq3d_draw_prims(uint32_t* frame, int32_t row, const zq3d_params* p) {
  if (!valid_slot(row) || !zq3d_prim_lists[row]) return;
  if (zq3d_prim_counts[row] > 0) {
    // One check of the colour table for the whole list instead of one per sprite.
    prims_job j{frame, zq3d_prim_lists[row], zq3d_prim_counts[row], p, gfx_blit_alpha_fast_allowed()};
    if (row_bands_shared()) row_bands_run(screen_height, draw_prims_rows, &j);
    else draw_prims_rows(&j, 0, screen_height);
  }
  zq3d_dots_index_clear(row);
}

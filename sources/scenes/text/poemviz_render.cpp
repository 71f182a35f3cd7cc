// The poem visualiser's drawing: every word rotated, offset and projected, then, inside the
// depth window, its picture scaled by depth into the row's scratch picture and added to the
// frame with a depth- or place-driven opacity and colour, after its sentence line and circle.
#include <cmath>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/blitters.h"
#include "gfx/lines.h"
#include "gfx/raster.h"
#include "gfx/resample.h"
#include "gfx/rings.h"
#include "sources/scenes/text/poemviz.h"

namespace {
// Drawing takes two passes over the shown poem's words. The first rotates and projects each word
// into the row's word frames and gathers the depth and place extents; the second needs those
// finished extents to turn depth into size, opacity and colour. One scratch picture per row is
// reused word by word, so each word is blitted before the next is scaled. poemviz_rows_alloc must
// run before a render can draw, and the word frames outlive the render for poemviz_row_frames.
// Rotation, offset and extents are also written back into the parameter block.
constexpr double two_pi = 6.283185306;
constexpr double pi = 3.141592653;
// At 2^24 a float still holds each whole number exactly, so screen places can be stored as floats
// and cast back without loss.
constexpr float coord_limit = 1 << 24;  // screen places are kept well inside 32 bits

struct row_state {
  image scratch;
  std::vector<poem_word_frame> frames;
  int32_t count;
};
row_state rows[poemviz_rows];

// A * sin(2 pi ((i F + t) mod P) / P), the remainder taken on integers; 0 when P is 0.
double wave(int32_t P, int32_t F, int32_t A, int32_t i, int32_t t) {
  if (P == 0) return 0.0;
  // The product is taken in 64 bits so that a high word index cannot overflow it, and the integer
  // remainder keeps the phase exact at large times. With P 1000, F 100, i 2 and t 50 the remainder
  // is 250, a quarter period, so the result is A.
  const int64_t r = (int64_t{i} * F + t) % P;
  return A * std::sin(two_pi * static_cast<double>(static_cast<float>(r)) / P);
}

// sin(2 pi (t mod P) / P) of a period that panels keep at 1 or more: below 1 it stands still.
double phase_sin(int32_t t, int32_t P) {
  if (P < 1) return 0.0;
  const int64_t r = int64_t{t} % P;
  return std::sin(two_pi * static_cast<double>(static_cast<float>(r)) / P);
}

// Base angles count 1024 to a turn: rot 256 is a quarter turn. The sway amplitude is in 1/1024
// radian. A non-zero add is the time in ms of one steady full turn, and its sign gives the
// direction: at t 500, 2000 adds pi/2 and -2000 subtracts it.
float angle(int32_t rot, int32_t amp, int32_t period, int32_t add, int32_t t) {
  double a = (two_pi * rot + amp * phase_sin(t, period)) / 1024.0;
  if (add != 0) a += 2.0 * static_cast<double>(int64_t{t} % add) * pi / add;
  return static_cast<float>(a);
}

int32_t to_int(double v) {
  // Written as a negated comparison so that NaN is caught here too; casting NaN or an out-of-range
  // value to an integer is undefined.
  if (!(v > -coord_limit)) return static_cast<int32_t>(-coord_limit);
  if (v > coord_limit) return static_cast<int32_t>(coord_limit);
  return static_cast<int32_t>(v);
}

// A line's or circle's opacity: values past the panel's 0..255 (loaded lines keep them) are
// held at its ends rather than wrapped.
int32_t opacity_byte(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v); }

// Dividing by 256 instead of 255 stops a rising channel just short: 0 to 255 at g 255 gives 254. A
// falling one rounds down and does reach 0.
uint8_t channel(uint8_t first, uint8_t second, int32_t g) {
  return static_cast<uint8_t>(first + (((second - first) * int64_t{g}) >> 8));
}
}  // namespace

void poemviz_rows_alloc() {
  // Rows that already have a picture are skipped, so repeated calls do not leak.
  for (row_state& r : rows)
    if (!r.scratch.pixels) img_alloc8(&r.scratch, 2 * screen_width, screen_height / 2);
}

void poemviz_rows_free() {
  for (row_state& r : rows) {
    img_free(&r.scratch);
    // Clearing the fields leaves a null pixel pointer, which makes poemviz_render return early and
    // lets poemviz_rows_alloc make the picture again.
    r.scratch = image{};
    r.frames = {};
    r.count = 0;
  }
}

// The pointer holds until a render of a longer poem grows the vector or the rows are freed. The
// vector does not shrink between poems, so entries past the shown poem's word count are stale.
const poem_word_frame* poemviz_row_frames(int32_t row) {
  if (row < 0 || row >= poemviz_rows || rows[row].frames.empty()) return nullptr;
  return rows[row].frames.data();
}

float poemviz_size_factor(const poemviz_params* p, float dz, float range, int32_t i) {
  int64_t f = to_int(p->font_scale + wave(p->font_scale_freq, p->font_scale_fmul, p->font_scale_amp, i, eng_time_ms));
  f = f < 0 ? 0 : f > 512 ? 512 : f;
  // The factor falls from 3 at the front to 1 at the back, times the font scale over 256. Font
  // scale 256 at mid range gives 2. The floor of 0.25 keeps words from vanishing when the font
  // scale reaches 0.
  const float k = (3.0f - dz / (range / 2.0f)) * static_cast<float>(f) / 256.0f;
  return k < 0.25f ? 0.25f : k;
}

int32_t poemviz_opacity(const poemviz_params* p, float dz, float range, int32_t i) {
  const int32_t t = eng_time_ms;
  int64_t o;
  if (!p->alfa_mid) {
    // q runs from 0 at the front to 255 at the back; a range that truncates to 0 is replaced by 1
    // to avoid dividing by zero.
    const int64_t q = int64_t{to_int(dz)} * 255 / (to_int(range) > 0 ? to_int(range) : 1);
    int64_t near = (255 - q) * p->alfa_max / 255, far = q * p->alfa_max / 255;
    if (p->alfa_inv) std::swap(near, far);
    int64_t m = 0;
    if (p->alfa_freq != 0) {
      const int32_t h2 = p->alfa_amp / 2;
      const int64_t r = (int64_t{t} - int64_t{i} * p->alfa_fmul) % p->alfa_freq;
      m = to_int(h2 + h2 * std::sin(two_pi * static_cast<double>(static_cast<float>(r)) / p->alfa_freq));
    }
    // m blends from the front-bright value to its mirror. With alfa_max 255, dz 25 and range 100,
    // q is 63, near 192 and far 63; m 128 gives 127. Without a period m stays 0 and near is used
    // alone.
    o = near + (((far - near) * m) >> 8);
  } else {
    const int64_t m = to_int(wave(p->alfa_freq, p->alfa_fmul, p->alfa_amp, i, t));
    // Opacity peaks at mid range and falls to 0 at both ends. The wave is added before scaling by
    // alfa_max, and alfa_inv has no effect in this mode.
    o = int64_t{to_int(255.0 * std::sin(dz * pi / range) + static_cast<double>(m))} * p->alfa_max / 255;
  }
  return static_cast<int32_t>(o < 0 ? 0 : o > 255 ? 255 : o);
}

void poemviz_line_ends(int32_t L, int32_t px, int32_t py, int32_t sx, int32_t sy, int32_t* out) {
  const int64_t dx = int64_t{sx} - px, dy = int64_t{sy} - py;
  if (L > 0) {
    // Each end moves inward by L/256 of the line: L 64 on a line from 0 to 256 leaves 64 to 192.
    const int64_t ex = (dx * L) >> 8, ey = (dy * L) >> 8;
    out[0] = static_cast<int32_t>(px + ex);
    out[1] = static_cast<int32_t>(py + ey);
    out[2] = static_cast<int32_t>(sx - ex);
    out[3] = static_cast<int32_t>(sy - ey);
  } else {
    const int64_t ex = (dx * L) >> 7, ey = (dy * L) >> 7;
    out[0] = to_int(static_cast<double>(px - ex));
    out[1] = to_int(static_cast<double>(py - ey));
    out[2] = to_int(static_cast<double>(sx - ex));
    out[3] = to_int(static_cast<double>(sy - ey));
  }
}

void poemviz_render(poemviz_params* p, uint32_t* frame, int32_t row) {
  // Cleared before the checks, so an early return does not leave the previous picture standing.
  gfx_clear(frame);
  if (p->banner == -1 || p->banner < 0 || p->banner >= poem_count) return;
  if (row < 0 || row >= poemviz_rows) return;
  row_state& rs = rows[row];
  if (!rs.scratch.pixels) return;  // no list was read
  const int32_t t = eng_time_ms;
  p->offset[0] = static_cast<float>(p->pos_x / 10.0 + p->pos_xa * phase_sin(t, p->pos_xs));
  p->offset[1] = static_cast<float>(p->pos_y / 10.0 + p->pos_ya * phase_sin(t, p->pos_ys));
  p->offset[2] = static_cast<float>(p->pos_z / 10.0 + p->pos_za * phase_sin(t, p->pos_zs));
  p->angle[0] = angle(p->rot_x, p->rot_xa, p->rot_xs, p->rot_xadd, t);
  p->angle[1] = angle(p->rot_y, p->rot_ya, p->rot_ys, p->rot_yadd, t);
  p->angle[2] = angle(p->rot_z, p->rot_za, p->rot_zs, p->rot_zadd, t);
  const poem_entry& e = poem_entries[p->banner];
  if (!e.words) return;
  if (rs.frames.size() < static_cast<size_t>(e.word_count)) rs.frames.resize(static_cast<size_t>(e.word_count));
  rs.count = e.word_count;
  // The limits start crossed over, so words inside the window pull them to their own depths.
  p->depth_min = static_cast<float>(p->hor_e);
  p->depth_max = static_cast<float>(p->hor_s);
  p->x_min = p->y_min = 999999.0f;
  p->x_max = p->y_max = -999999.0f;
  const float sa = std::sin(p->angle[0]), ca = std::cos(p->angle[0]);
  const float sb = std::sin(p->angle[1]), cb = std::cos(p->angle[1]);
  const float sc = std::sin(p->angle[2]), cc = std::cos(p->angle[2]);
  const float hs = static_cast<float>(p->hor_s), he = static_cast<float>(p->hor_e);

  int32_t i = 0;
  for (const poem_word* w = e.words; w && i < rs.count; w = w->next, ++i) {
    const int32_t cx = to_int(p->mid_x + wave(p->mid_x_freq, p->mid_x_fmul, p->mid_x_amp, i, t));
    const int32_t cy = to_int(p->mid_y + wave(p->mid_y_freq, p->mid_y_fmul, p->mid_y_amp, i, t));
    p->scale_now = static_cast<float>(p->scale + wave(p->scale_time, p->scale_fmul, p->scale_amp, i, t));
    const float s = p->scale_now;
    // Turns about the y axis, then x, then z. With all angles 0 this gives rx = x, ry = y and
    // depth = z; x1 carries the depth part and z1 the sideways part.
    const float x1 = w->x * sb + w->z * cb;
    const float d = x1 * ca - w->y * sa;
    const float z1 = w->x * cb - w->z * sb;
    const float y1 = x1 * sa + w->y * ca;
    poem_word_frame& f = rs.frames[static_cast<size_t>(i)];
    f.rx = z1 * cc + y1 * sc + p->offset[0];
    f.ry = y1 * cc - z1 * sc + p->offset[1];
    f.depth = d + p->offset[2];
    if (f.depth == 0.0f) f.depth = 0.001f;
    // Perspective divide about the word's own centre: scale 512, rx 100 and depth 256 land 200
    // pixels to the side. The zero depth replaced above would divide by zero here.
    f.sx = static_cast<float>(to_int(cx + static_cast<double>(s) * f.rx / f.depth));
    f.sy = static_cast<float>(to_int(cy - static_cast<double>(f.ry) * s / f.depth));
    if (hs <= f.depth && f.depth <= he) {
      if (f.depth < p->depth_min) p->depth_min = f.depth;
      if (f.depth > p->depth_max) p->depth_max = f.depth;
    }
    if (f.rx < p->x_min) p->x_min = f.rx;
    if (f.rx > p->x_max) p->x_max = f.rx;
    if (f.ry < p->y_min) p->y_min = f.ry;
    if (f.ry > p->y_max) p->y_max = f.ry;
  }

  // With global_z the range is the whole window, so a word's size and opacity do not depend on the
  // others. Otherwise it fits the visible words; the added 1 keeps it positive for a single depth.
  float R = p->global_z ? static_cast<float>(p->hor_e) - p->hor_s + 1.0f : p->depth_max + 1.0f - p->depth_min;
  if (!(R > 0.0f)) R = 1.0f;
  const float base = p->global_z ? hs : p->depth_min;
  const float xext = p->x_max + 1.0f - p->x_min, yext = p->y_max + 1.0f - p->y_min;
  bool have_prev = false;
  int32_t px = 0, py = 0;
  i = 0;
  for (const poem_word* w = e.words; w && i < rs.count; w = w->next, ++i) {
    const poem_word_frame& f = rs.frames[static_cast<size_t>(i)];
    if (!(hs <= f.depth && f.depth <= he)) {
      // A word outside the window breaks the sentence line, so the next visible word does not
      // connect across the gap.
      have_prev = false;
      continue;
    }
    const float dz = f.depth - base;
    const float k = poemviz_size_factor(p, dz, R, i);
    int32_t ww = to_int(w->picture.width * k), wh = to_int(w->picture.height * k);
    // The scaled picture must fit the scratch buffer; an oversized word is squeezed into it, not
    // cropped.
    if (ww > rs.scratch.width) ww = rs.scratch.width - 1;
    if (wh > rs.scratch.height) wh = rs.scratch.height - 1;
    if (!w->picture.pixels) ww = wh = 0;
    if (ww > 0 && wh > 0)
      img_downscale_box4_8(rs.scratch.pixels, ww, wh, w->picture.pixels, w->picture.width, w->picture.height, 0);
    const int32_t opacity = poemviz_opacity(p, dz, R, i);

    poem_rgb col = p->col1;
    // -1 means no gradient and leaves the plain first colour.
    int32_t g = -1;
    if (p->col_grad) {
      if (p->grad_type == 0) g = opacity;
      else if (p->grad_type == 1) g = to_int((f.rx - p->x_min) / xext * 255.0f);
      else if (p->grad_type == 2) g = to_int((f.ry - p->y_min) / yext * 255.0f);
    }
    if (g >= 0) {
      const poem_rgb& a = p->grad_swap ? p->col2 : p->col1;
      const poem_rgb& b = p->grad_swap ? p->col1 : p->col2;
      col = poem_rgb{channel(a.r, b.r, g), channel(a.g, b.g, g), channel(a.b, b.b, g)};
    }
    const int32_t sx = static_cast<int32_t>(f.sx), sy = static_cast<int32_t>(f.sy);
    if (p->line && have_prev) {
      const int64_t la = p->line_alfa_glob ? int64_t{p->line_alfa} * opacity / 255 : p->line_alfa;
      const uint8_t lc[3] = {p->col3.r, p->col3.g, p->col3.b};
      int32_t ends[4];
      poemviz_line_ends(p->line_scale, px, py, sx, sy, ends);
      const int32_t op = opacity_byte(la);
      if (p->line_n <= 0) gfx_line_aa(frame, ends[0], ends[1], ends[2], ends[3], lc, op, 0);
      else gfx_line_aa_step(frame, ends[0], ends[1], ends[2], ends[3], p->line_n, lc, op, 0);
    }
    // Kept up to date even with lines switched off; a sentence's last word starts no line to the
    // next.
    have_prev = !w->end;
    px = sx;
    py = sy;
    if (p->circ) {
      // circ_scale is relative to half the drawn width: ww 100 with 128 gives 75, and -256 gives
      // 0.
      const int64_t r = ((int64_t{p->circ_scale} + 256) * (ww >> 1)) >> 8;
      const int64_t ca2 = p->circ_alfa_glob ? int64_t{p->circ_alfa} * opacity / 255 : p->circ_alfa;
      const uint8_t cc2[3] = {p->col4.r, p->col4.g, p->col4.b};
      const int32_t ccy = to_int(sy - 8.0 * k);
      const int32_t radius = r < 0 ? 0 : r > 65535 ? 65535 : static_cast<int32_t>(r);
      if (p->circ_full) gfx_disc_aa(frame, sx, ccy, radius, cc2, opacity_byte(ca2));
      else gfx_ring_aa(frame, sx, ccy, radius, cc2, opacity_byte(ca2));
    }
    // An alfa_max of 0 hides the words but not the lines and circles already drawn above.
    if (p->alfa_max != 0 && ww > 0 && wh > 0) {
      image scaled{};
      scaled.kind = 1;
      scaled.width = ww;
      scaled.height = wh;
      // Borrows the row's scratch pixels, so this image must not be freed.
      scaled.pixels = rs.scratch.pixels;
      const uint8_t tint[3] = {col.r, col.g, col.b};
      gfx_blit_add_mask8(frame, sx - (ww >> 1), sy - (wh >> 1), ww, wh, &scaled, 0, 0, opacity, tint);
    }
  }
}

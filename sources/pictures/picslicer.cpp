// picslicer: a picture cut into vertical and horizontal slices that breathe and pan through the
// picture each on its own wave, with fading shade lines and a luma grid on top.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/blit_columns.h"
#include "gfx/blitters.h"
#include "gfx/luma_grid.h"
#include "gfx/pe_kernels.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/picslicer_kernels.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/scene_colours.h"

namespace {
constexpr const char* kGroup = "picslicer";

struct picslicer_params {
  int32_t photo_alfa, photo;
  uint8_t dir_h, dir_v, overlay;
  int32_t levels, v1, v2, v3, v4, v5, v6, v7, v8, v9, skip, skip_add;
  int32_t pos_x, pos_y, pos2_x, pos2_y, level_x, level_y, level2_x, level2_y;
  uint8_t col_r, col_g, col_b;
  int32_t overlay_alfa;
  uint8_t keep_bg, shade;
};
picslicer_params live;
source_picture_list pool;

void defaults() {
  live = picslicer_params{};
  live.photo_alfa = 255;
  live.dir_v = 1;
  live.levels = 255;
  live.v1 = 16;
  live.v2 = 1000;
  live.v4 = 200;
  live.v5 = 10000;
  live.v6 = 1;
  live.v7 = 6000;
  live.v8 = 2;
  live.v9 = 16;
  live.pos2_x = live.pos2_y = 5;
  live.level_x = live.level_y = live.level2_x = live.level2_y = 128;
  live.col_r = live.col_g = live.col_b = 255;
  live.overlay_alfa = 255;
}

// sin(2 pi (v mod P) / P); a period a loaded line set to 0 acts as 1.
double wave(int64_t v, int32_t period) {
  const int64_t P = period < 1 ? 1 : period;
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(v % P)) / P);
}
int32_t wrap(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}
int32_t to32(int64_t v) {
  return static_cast<int32_t>(v < -(int64_t{1} << 30) ? -(int64_t{1} << 30) : v > (int64_t{1} << 30) ? int64_t{1} << 30 : v);
}

// A rectangle blit of the picture: an opaque copy, or a source-alpha blend at an opacity.
struct slice_blit {
  int32_t x, y, w, h, sx, sy;
  uint8_t opacity;
  bool copy;
};

// One slice of a walk: its first row (column), its thickness, its offset through the picture
// (the vertical walk's picture row, wrapped; the horizontal walk's picture column as the waves
// give it) and whether the frame count skips it.
struct slice_at {
  int64_t at, size, off;
  bool skipped;
};

// A horizontal slice clipped once for the rows pass: its piece's rows [py0, py1) over pixels
// [px0, px1) from psrc on (row py0; a row down, a picture row down), and its shade lines'
// pixels [sx0, sx1) from ssrc on (picture row 0; the line of frame row r reads picture row r).
struct row_slice {
  int64_t y, end;
  int32_t py0, py1, px0, px1, sx0, sx1;
  const uint32_t* psrc;
  const uint32_t* ssrc;
  bool skipped;
};
// A vertical slice for the turned pass: its shade columns take rows [0, rows) of the frame
// from picture row oy down.
struct column_slice {
  int64_t x, end;
  int32_t oy, rows;
  bool skipped;
};

// Bands of the row passes: more than the usual count, so a thread set aside for a moment on a
// busy machine leaves its later bands to the others.
constexpr int32_t kBands = 16;
// A column with a fifth of its pixels needed or more is drawn whole through a turned copy; a
// frame with half its pixels needed or more turns over whole.
constexpr int32_t kDenseColumn = 5, kDenseFrame = 2;

// Room for `most` steps at the front of a list kept between rows, written without checks; the
// list's length is what its writer returns.
slice_step* room(std::vector<slice_step>& list, size_t most) {
  if (list.size() < most) list.resize(most);
  return list.data();
}

bool whole_copy(const slice_step& s, int32_t width) { return s.copy && s.x0 == 0 && s.x1 == width; }
// A step over the whole row that hides what it lands on: a whole copy, or a blend at opacity
// 255 whose source alphas are all 254 or 255 (level 127 gives the source's colour and keeps
// the fourth byte).
bool hides(const slice_step& s, int32_t width) {
  if (whole_copy(s, width)) return true;
  if (s.copy || s.x0 != 0 || s.x1 != width || s.opacity != 255) return false;
  for (int32_t i = 0; i < width; ++i)
    if ((s.src[i] >> 24) < 254) return false;
  return true;
}
// Where a row's list of m steps starts: at its last step that hides all before it. A blend
// that keeps the fourth bytes hides the colours of a copy before it but not the fourth bytes
// the copy wrote: then the row starts at its last whole copy before that blend. *covered when
// the row has such a step; *colour_only when that step keeps the fourth bytes under it.
int32_t cover_from(const slice_step* s, int32_t m, int32_t width, bool* covered, bool* colour_only) {
  int32_t k = m - 1;
  while (k >= 0 && !hides(s[k], width)) --k;
  if (k >= 0 && !s[k].copy && std::any_of(s, s + k, [](const slice_step& t) { return t.copy; }))
    while (k >= 0 && !whole_copy(s[k], width)) --k;
  *covered = k >= 0;
  *colour_only = k >= 0 && !s[k].copy;
  return k >= 0 ? k : 0;
}

struct slicer {
  const picslicer_params* p;
  const image* pic;
  int64_t t, n = 0;
  // The walks' slices in their order: the vertical pass's, then the horizontal pass's.
  std::vector<slice_at> vs, hs;
  // The blits drawn one by one: the vertical pass's pieces, its shade columns and the
  // horizontal pass's blits when the rows are not drawn as lists.
  std::vector<slice_blit> vpieces, hblits;
  std::vector<blit_column> columns;
  // The row passes: each row (turned row) builds its own list of steps from the slices, in the
  // order the blits draw, inside its band.
  std::vector<row_slice> rslices;
  std::vector<column_slice> cslices;
  std::vector<uint8_t> fades;
  bool can_hide = false;
  std::vector<uint8_t> covered, colour_only;
  std::vector<uint32_t> turned_frame;
  // Per pixel, whether its row's list still depends on its colour bytes (the shade columns
  // need drawing there only): a bit each, row r's from word r x need_words on, pixel x at bit
  // x % 64 of word x / 64 (small enough to stay in cache while the columns read it across);
  // and per row how many do.
  std::vector<uint64_t> need;
  std::vector<int32_t> need_count;
  int32_t need_words = 0;
  // The passes' frame (the turned frame for the columns), the frame under the columns, and
  // the rows pass's last steps.
  uint32_t* target = nullptr;
  const uint32_t* under = nullptr;
  bool turned_back = false, tint = false;
  uint32_t tint_colour = 0;
  uint32_t* keep = nullptr;

  // Thickness of the slice starting at `at`, at least 1.
  int64_t size(int64_t at) const {
    const double s1 = wave(t - at * p->v4, p->v2);
    const double half = static_cast<double>(p->v3 / 2);
    const int64_t w = static_cast<int64_t>(p->v1 + half + s1 * half);
    return w < 1 ? 1 : w;
  }
  // Offset through the picture: two waves around a quarter of its excess `excess`.
  int64_t offset(int64_t at, int64_t excess) const {
    const double A = static_cast<double>((excess >> 1) / 2);
    const double s2 = wave(t - at * p->v6, p->v5), s3 = wave(t - at * p->v8, p->v7);
    return static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(A + s2 * A)) + A + s3 * A);
  }
  bool skipped() const {
    return p->skip > 0 && (n + p->skip_add) % p->skip != 0;
  }
  slice_blit piece(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) const {
    return {x, y, w, h, sx, sy, static_cast<uint8_t>(p->photo_alfa), p->photo_alfa == 255};
  }
  int64_t shade_count() const { return p->v9 < 1 ? 1 : p->v9; }
  uint8_t fade(int64_t k, int64_t count) const {
    return static_cast<uint8_t>(int64_t{p->photo_alfa} - (k * p->photo_alfa) / count);
  }

  void vertical() {
    const int64_t W = screen_width, H = screen_height;
    for (int64_t x = 0; x < W; ++n) {
      const int64_t w = size(x);
      vs.push_back({x, w, wrap(offset(x, int64_t{pic->height} - H), pic->height), skipped()});
      x += w;
    }
  }
  void horizontal() {
    const int64_t W = screen_width, H = screen_height;
    for (int64_t y = 0; y < H; ++n) {
      const int64_t h = size(y);
      hs.push_back({y, h, offset(y, int64_t{pic->width} - W), skipped()});
      y += h;
    }
  }

  // The vertical slices' blits: pieces, or with shade lines the one-pixel columns on both
  // sides of each slice, in drawing order; columns past the frame draw nothing.
  void vertical_blits(bool with_columns) {
    const int64_t W = screen_width, H = screen_height, count = shade_count();
    for (const slice_at& s : vs) {
      if (s.skipped) continue;
      const int64_t x = s.at, w = s.size;
      const auto oy = static_cast<int32_t>(s.off);
      if (!p->shade)
        vpieces.push_back(
            piece(static_cast<int32_t>(x), 0, to32(w), static_cast<int32_t>(H), wrap(x, pic->width), oy));
      else if (with_columns)
        for (int64_t k = 0; k < count && k <= W; ++k) {
          const uint8_t o = fade(k, count);
          if (x - k >= 0) columns.push_back({static_cast<int32_t>(x - k), wrap(x - k, pic->width), oy, o});
          if (x + w + k < W) columns.push_back({static_cast<int32_t>(x + w + k), wrap(x + w + k, pic->width), oy, o});
        }
    }
  }
  void horizontal_blits() {
    const int64_t W = screen_width, H = screen_height, count = shade_count();
    for (const slice_at& s : hs) {
      if (s.skipped) continue;
      const int64_t y = s.at, h = s.size, ox = s.off;
      hblits.push_back(piece(0, static_cast<int32_t>(y), static_cast<int32_t>(W), to32(h), wrap(ox, pic->width),
                             wrap(y, pic->height)));
      if (p->shade)
        for (int64_t k = 0; k < count && k <= H; ++k) {
          const uint8_t o = fade(k, count);
          if (y - k >= 0)
            hblits.push_back({0, static_cast<int32_t>(y - k), static_cast<int32_t>(W), 1, to32(ox),
                              static_cast<int32_t>(y - k), o, false});
          if (y + h + k < H)
            hblits.push_back({0, static_cast<int32_t>(y + h + k), static_cast<int32_t>(W), 1, to32(ox),
                              static_cast<int32_t>(y + h + k), o, false});
        }
    }
  }

  void draw_plain(uint32_t* f, const std::vector<slice_blit>& blits) const {
    for (const slice_blit& b : blits)
      if (b.copy) gfx_blit_copy(f, b.x, b.y, b.w, b.h, pic, b.sx, b.sy);
      else gfx_blit(f, b.x, b.y, b.w, b.h, pic, b.sx, b.sy, 1, 0, b.opacity);
  }

  // The shade opacities by distance from the slice; a line is never a frame's size away.
  void fade_table() {
    const int64_t count = shade_count(), far = std::max(screen_width, screen_height);
    fades.resize(size_t(std::min(count, far)));
    for (size_t k = 0; k < fades.size(); ++k) fades[k] = fade(int64_t(k), count);
  }
  // The horizontal slices clipped as their blits clip: a rectangle's clip splits into one of
  // its columns and one of its rows, so a shade line's columns clip as row 0's and its row
  // only has to be a picture row.
  void clip_rows() {
    const int32_t W = screen_width, H = screen_height, pw = pic->width, ph = pic->height;
    const auto* px = reinterpret_cast<const uint32_t*>(pic->pixels);
    rslices.clear();
    for (const slice_at& s : hs) {
      row_slice c{s.at, s.at + s.size, 0, 0, 0, 0, 0, 0, px, px, s.skipped};
      blit_rect r;
      if (blit_clip_sized(W, H, 0, static_cast<int32_t>(s.at), W, to32(s.size), pic, wrap(s.off, pw),
                          wrap(s.at, ph), &r)) {
        c.py0 = r.y;
        c.py1 = r.y + r.h;
        c.px0 = r.x;
        c.px1 = r.x + r.w;
        c.psrc = px + int64_t{r.sy} * pw + r.sx;
      }
      if (p->shade && blit_clip_sized(W, H, 0, 0, W, 1, pic, to32(s.off), 0, &r)) {
        c.sx0 = r.x;
        c.sx1 = r.x + r.w;
        c.ssrc = px + r.sx;
      }
      rslices.push_back(c);
    }
  }
  // Frame row r's steps in the order the horizontal blits draw them (their count returned): the
  // shade lines of the slices above r (at distance k = r - end below each), the piece of the
  // slice over r with its line on its first row (k = 0), then the shade lines of the slices
  // below r (k = y - r).
  int32_t row_list(int32_t r, std::vector<slice_step>& out) const {
    const int64_t count = shade_count();
    const auto first = rslices.begin(), last = rslices.end();
    const auto lo = std::partition_point(first, last, [&](const row_slice& s) { return s.end + count <= r; });
    const auto over = std::partition_point(lo, last, [&](const row_slice& s) { return s.end <= r; });
    const auto hi = std::partition_point(over, last, [&](const row_slice& s) { return s.y - count < r; });
    const int64_t line = int64_t{r} * pic->width;
    const bool shade = p->shade && r < pic->height;
    slice_step* o = room(out, size_t(hi - lo) + 1);
    if (shade)
      for (auto s = lo; s != over; ++s)
        if (!s->skipped && s->sx0 != s->sx1)
          *o++ = {s->ssrc + line, s->sx0, s->sx1, fades[size_t(r - s->end)], false};
    if (over == hi) return static_cast<int32_t>(o - out.data());
    // The slices from `over` on start at r or below; the first may hold r.
    auto s = over;
    if (s->y <= r) {
      if (!s->skipped && r >= s->py0 && r < s->py1)
        *o++ = {s->psrc + int64_t{r - s->py0} * pic->width, s->px0, s->px1, static_cast<uint8_t>(p->photo_alfa),
                p->photo_alfa == 255};
      if (s->y < r) ++s;
    }
    if (shade)
      for (; s != hi; ++s)
        if (!s->skipped && s->sx0 != s->sx1)
          *o++ = {s->ssrc + line, s->sx0, s->sx1, fades[size_t(s->y - r)], false};
    return static_cast<int32_t>(o - out.data());
  }
  static void cover_band(void* ctx, int32_t r0, int32_t r1) {
    auto* s = static_cast<slicer*>(ctx);
    thread_local std::vector<slice_step> list;
    for (int32_t r = r0; r < r1; ++r) {
      const int32_t m = s->row_list(r, list);
      bool c, o;
      cover_from(list.data(), m, screen_width, &c, &o);
      s->covered[size_t(r)] = c;
      s->colour_only[size_t(r)] = o;
    }
  }
  // Each row of the frame: taken back from the turned frame when the columns drew there, its
  // list drawn, then tinted and kept as the frame's last steps do.
  static void rows_band(void* ctx, int32_t r0, int32_t r1) {
    const auto* s = static_cast<slicer*>(ctx);
    thread_local std::vector<slice_step> list;
    const int32_t W = screen_width, H = screen_height;
    if (s->turned_back) slicer_transpose(s->target, s->turned_frame.data(), H, W, r0, r1);
    // The tint leaves the last pixel of a frame of an odd count as it is.
    const int64_t tinted = (int64_t{W} * H) & ~int64_t{1};
    for (int32_t r = r0; r < r1; ++r) {
      uint32_t* row = s->target + int64_t{r} * W;
      if (!s->rslices.empty()) {
        const int32_t m = s->row_list(r, list);
        bool covered_here, colour;
        const int32_t k = s->start_of(list.data(), m, W, &covered_here, &colour);
        slicer_row(row, 0, W, list.data() + k, m - k);
      }
      if (s->tint) mix_tint_px(row, s->tint_colour, std::min<int64_t>(W, tinted - int64_t{r} * W));
      if (s->keep) std::memcpy(s->keep + int64_t{r} * W, row, size_t(W) * 4);
    }
  }

  // Only a copy or a blend at opacity 255 hides what is under it: without one a list starts at
  // its first step.
  bool steps_can_hide() const {
    return static_cast<uint8_t>(p->photo_alfa) == 255 ||
           (p->shade && std::find(fades.begin(), fades.end(), 255) != fades.end());
  }
  int32_t start_of(const slice_step* list, int32_t m, int32_t width, bool* covered_here, bool* colour) const {
    if (can_hide) return cover_from(list, m, width, covered_here, colour);
    *covered_here = *colour = false;
    return 0;
  }

  // True when the horizontal rows' lists hide every pixel drawn before them, found in bands.
  bool cover_rows() {
    const int32_t H = screen_height;
    if (!can_hide) return false;
    covered.resize(size_t(H));
    colour_only.resize(size_t(H));
    row_bands_run_in(H, kBands, cover_band, this);
    if (std::find(covered.begin(), covered.end(), 0) != covered.end()) return false;
    // A cover that keeps the fourth bytes hides the vertical pass only where that pass keeps
    // them too: its pieces copy them when they are opaque.
    return std::find(colour_only.begin(), colour_only.end(), 1) == colour_only.end() ||
           std::none_of(vpieces.begin(), vpieces.end(), [](const slice_blit& b) { return b.copy; });
  }
  void draw_rows(uint32_t* f, bool from_turned) {
    target = f;
    turned_back = from_turned;
    row_bands_run_in(screen_height, kBands, rows_band, this);
  }

  // Turned row c's steps (frame column c's shade columns) in drawing order, their count
  // returned, reading the picture's column turned at src: one from each slice left of c at
  // distance k = c - end after it, none from the slice over c, then one from each slice right
  // of c (k = x - c).
  int32_t column_list(int32_t c, const uint32_t* src, std::vector<slice_step>& out) const {
    const int64_t count = shade_count();
    const auto first = cslices.begin(), last = cslices.end();
    const auto lo = std::partition_point(first, last, [&](const column_slice& s) { return s.end + count <= c; });
    const auto left = std::partition_point(lo, last, [&](const column_slice& s) { return s.end <= c; });
    const auto right = std::partition_point(left, last, [&](const column_slice& s) { return s.x < c; });
    const auto hi = std::partition_point(right, last, [&](const column_slice& s) { return s.x - count < c; });
    slice_step* o = room(out, size_t(left - lo) + size_t(hi - right));
    for (auto s = lo; s != left; ++s)
      if (!s->skipped) *o++ = {src + s->oy, 0, s->rows, fades[size_t(c - s->end)], false};
    for (auto s = right; s != hi; ++s)
      if (!s->skipped) *o++ = {src + s->oy, 0, s->rows, fades[size_t(s->x - c)], false};
    return static_cast<int32_t>(o - out.data());
  }
  // Frame columns c0 .. c1 - 1 turned into rows of the turned frame with the picture columns
  // they read (turned here: a narrow picture's columns serve several bands), then drawn.
  static void columns_band(void* ctx, int32_t c0, int32_t c1) {
    const auto* s = static_cast<slicer*>(ctx);
    thread_local std::vector<slice_step> list;
    thread_local std::vector<uint32_t> turned;
    const int32_t W = screen_width, H = screen_height, pw = s->pic->width, ph = s->pic->height;
    const auto* px = reinterpret_cast<const uint32_t*>(s->pic->pixels);
    uint32_t* frame = s->target;
    slicer_transpose(frame, s->under, W, H, c0, c1);
    turned.resize(size_t(c1 - c0) * size_t(ph));
    for (int32_t c = c0; c < c1;) {
      const int32_t a = wrap(c, pw), n = std::min(c1 - c, pw - a);
      slicer_transpose(turned.data() + size_t(c - c0) * size_t(ph), px + a, pw, ph, 0, n);
      c += n;
    }
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t m = s->column_list(c, turned.data() + size_t(c - c0) * size_t(ph), list);
      bool covered_here, colour;
      const int32_t k = s->start_of(list.data(), m, H, &covered_here, &colour);
      slicer_row(frame + int64_t{c} * H, 0, H, list.data() + k, m - k);
    }
  }

  // A column lies inside the frame and the picture across; down it clips at the picture's foot.
  void clip_columns() {
    const int32_t H = screen_height, ph = pic->height;
    cslices.clear();
    for (const slice_at& s : vs)
      cslices.push_back({s.at, s.at + s.size, static_cast<int32_t>(s.off),
                         static_cast<int32_t>(std::min<int64_t>(H, ph - s.off)), s.skipped});
  }
  // The shade columns as rows of the frame and the picture turned on their side: a column's
  // pixels lie side by side there, and each turned row takes its columns in their order.
  // The rows pass turns the frame back.
  void draw_columns(const uint32_t* from) {
    const int32_t W = screen_width, H = screen_height;
    turned_frame.resize(size_t(W) * size_t(H));
    under = from;
    target = turned_frame.data();
    row_bands_run_in(W, kBands, columns_band, this);
  }

  // Each row brought over from the frame under, and which of its pixels its list (from its
  // cover on) leaves depending on its colour bytes: none under a whole copy, the map's answer
  // where the list folds, all otherwise.
  static void needs_band(void* ctx, int32_t r0, int32_t r1) {
    auto* s = static_cast<slicer*>(ctx);
    thread_local std::vector<slice_step> list;
    thread_local std::vector<uint8_t> flags;
    const int32_t W = screen_width;
    flags.resize(size_t(W));
    uint8_t* n = flags.data();
    for (int32_t r = r0; r < r1; ++r) {
      if (s->under != s->target)
        std::memcpy(s->target + int64_t{r} * W, s->under + int64_t{r} * W, size_t(W) * 4);
      const int32_t m = s->row_list(r, list);
      bool covered_here, colour;
      const int32_t k = s->start_of(list.data(), m, W, &covered_here, &colour);
      if (covered_here && !colour) std::memset(n, 0, size_t(W));
      else if (!slicer_row_needs(n, 0, W, list.data() + k, m - k)) std::memset(n, 1, size_t(W));
      s->need_count[size_t(r)] = slicer_pack_flags(s->need.data() + int64_t{r} * s->need_words, n, W);
    }
  }
  // Frame columns c0 .. c1 - 1 take their shade columns in place on the pixels some row still
  // needs: a column of few such pixels on those alone, one of many turned into a row and back.
  static void needed_columns_band(void* ctx, int32_t c0, int32_t c1) {
    const auto* s = static_cast<slicer*>(ctx);
    thread_local std::vector<slice_step> list;
    thread_local std::vector<uint32_t> turned, column;
    thread_local std::vector<int32_t> at, count;
    const int32_t W = screen_width, H = screen_height, pw = s->pic->width, ph = s->pic->height;
    const auto* px = reinterpret_cast<const uint32_t*>(s->pic->pixels);
    uint32_t* f = s->target;
    // Each column's needed rows in order (column i's from at[i x H] on), read row by row, the
    // band's bits a word at a time.
    const int32_t n = c1 - c0;
    count.assign(size_t(n), 0);
    at.resize(size_t(n) * size_t(H));
    for (int32_t y = 0; y < H; ++y) {
      if (!s->need_count[size_t(y)]) continue;
      const uint64_t* bits = s->need.data() + int64_t{y} * s->need_words;
      for (int32_t w = c0 >> 6; w <= (c1 - 1) >> 6; ++w) {
        uint64_t word = bits[w];
        if (w == c0 >> 6) word &= ~uint64_t{0} << (c0 & 63);
        if (w == (c1 - 1) >> 6 && (c1 & 63)) word &= (uint64_t{1} << (c1 & 63)) - 1;
        for (; word; word &= word - 1) {
          const int32_t i = w * 64 + __builtin_ctzll(word) - c0;
          at[size_t(i) * size_t(H) + size_t(count[size_t(i)]++)] = y;
        }
      }
    }
    if (std::all_of(count.begin(), count.end(), [](int32_t c) { return c == 0; })) return;
    turned.resize(size_t(n) * size_t(ph));
    for (int32_t c = c0; c < c1;) {
      const int32_t a = wrap(c, pw), k = std::min(c1 - c, pw - a);
      slicer_transpose(turned.data() + size_t(c - c0) * size_t(ph), px + a, pw, ph, 0, k);
      c += k;
    }
    column.resize(size_t(H));
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t i = c - c0, here = count[size_t(i)];
      if (!here) continue;
      const int32_t m = s->column_list(c, turned.data() + size_t(i) * size_t(ph), list);
      bool covered_here, colour;
      const int32_t k = s->start_of(list.data(), m, H, &covered_here, &colour);
      if (int64_t{here} * kDenseColumn < H) {
        // The next column's pixels lie a row apart each, and its turned picture column has
        // left the nearest cache since the band was turned: asked for now, they come in while
        // this column blends.
        if (c + 1 < c1) {
          for (int32_t j = 0, e = count[size_t(i + 1)]; j < e; ++j)
            __builtin_prefetch(f + int64_t{at[size_t(i + 1) * size_t(H) + size_t(j)]} * W + c + 1, 1);
          const uint32_t* next = turned.data() + size_t(i + 1) * size_t(ph);
          for (int32_t y = 0; y < ph; y += 16) __builtin_prefetch(next + y);
        }
        slicer_row_at(f + c, W, at.data() + size_t(i) * size_t(H), here, list.data() + k, m - k);
        continue;
      }
      for (int32_t y = 0; y < H; ++y) column[size_t(y)] = f[int64_t{y} * W + c];
      slicer_row(column.data(), 0, H, list.data() + k, m - k);
      for (int32_t y = 0; y < H; ++y) f[int64_t{y} * W + c] = column[size_t(y)];
    }
  }
  // The shade columns only where the rows pass that follows still reads them: it gives every
  // other colour byte a value of its own, and the columns' blends keep the fourth bytes. f
  // holds `from` after it. False, the columns not drawn, where too many pixels are needed for
  // that to pay.
  bool draw_needed_columns(uint32_t* f, const uint32_t* from) {
    const int32_t W = screen_width, H = screen_height;
    need_words = (W + 63) / 64;
    need.resize(size_t(need_words) * size_t(H));
    need_count.resize(size_t(H));
    target = f;
    under = from;
    row_bands_run_in(H, kBands, needs_band, this);
    int64_t total = 0;
    for (const int32_t c : need_count) total += c;
    if (total * kDenseFrame > int64_t{W} * H) return false;
    row_bands_run_in(W, kBands, needed_columns_band, this);
    return true;
  }

  // Draws over `from` (f itself, or the frame kept from before) into f. True when it also
  // tinted the frame by tint_colour (with tint) and copied it to keep (when not null).
  bool draw(uint32_t* f, const uint32_t* from) {
    // The row kernel computes the colour table's formula; another table draws blit by blit.
    const bool fast = picslicer_rows && blit_reads_as_32(pic) && gfx_blit_alpha_fast_allowed();
    const auto bring = [&] {
      if (from != f) row_bands_copy_pixels(f, from, screen_width, screen_height);
    };
    vertical_blits(!fast);
    if (!fast) {
      bring();
      horizontal_blits();
      draw_plain(f, vpieces);
      if (!columns.empty())
        blit_columns(f, screen_width, screen_height, pic, columns.data(), static_cast<int32_t>(columns.size()));
      draw_plain(f, hblits);
      return false;
    }
    fade_table();
    can_hide = steps_can_hide();
    clip_rows();
    // Opaque horizontal slices over every row hide the vertical pass.
    if (!hs.empty() && cover_rows()) {
      bring();
      draw_rows(f, false);
      return true;
    }
    // Every slice drawn puts at least its own first column. The columns come without pieces
    // and turn the whole frame over from `from`: nothing needs copying first.
    const bool turned = p->shade && std::any_of(vs.begin(), vs.end(), [](const slice_at& s) { return !s.skipped; });
    if (turned) {
      clip_columns();
      if (!rslices.empty() && draw_needed_columns(f, from)) {
        draw_rows(f, false);
        return true;
      }
      draw_columns(rslices.empty() ? from : f);
    } else {
      bring();
      draw_plain(f, vpieces);
    }
    draw_rows(f, turned);
    return true;
  }
};

void grid(const picslicer_params* p, uint32_t* f) {
  const uint8_t colour[3] = {p->col_r, p->col_g, p->col_b};
  gfx_luma_grid(f, 0, p->pos_x, p->pos_y, p->level_x, p->level_y, p->pos2_x, p->pos2_y, p->level2_x, p->level2_y,
                colour, static_cast<uint8_t>(p->overlay_alfa));
}

void render(const picslicer_params* p, int32_t row, uint32_t* f) {
  uint32_t* work = row >= 0 && row < 4 ? pe_work_frame(row) : nullptr;
  uint32_t* keep = p->keep_bg && work ? work : nullptr;
  const uint32_t* from = keep ? keep : f;
  const uint32_t tint_colour = static_cast<uint32_t>(p->levels) * 0x010101u;
  bool finished = false;
  const image* pic = p->photo >= 0 && p->photo < pool.count ? pool.items[p->photo] : nullptr;
  if (!pic || !pic->pixels || pic->width <= 0 || pic->height <= 0) {
    if (from != f) row_bands_copy_pixels(f, from, screen_width, screen_height);
  } else {
    // Kept per thread: the walks' lists and turned copies are large and every frame needs them.
    thread_local slicer s;
    s.p = p;
    s.pic = pic;
    s.t = eng_time_ms;
    s.n = 0;
    s.vs.clear();
    s.hs.clear();
    s.vpieces.clear();
    s.hblits.clear();
    s.columns.clear();
    s.tint = p->levels < 255;
    s.tint_colour = tint_colour;
    s.keep = keep;
    if (p->dir_v) s.vertical();
    if (p->dir_h) s.horizontal();
    finished = s.draw(f, from);
  }
  if (!finished) {
    if (p->levels < 255) mix_tint(f, tint_colour);
    if (keep) row_bands_copy_pixels(keep, f, screen_width, screen_height);
  }
  if (p->overlay) grid(p, f);
}

void input(picslicer_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  if (in->key == 'Q') p->photo = pic_list_step_down(p->photo, pool.count);
  if (in->key == 'W') p->photo = pic_list_step_up(p->photo, pool.count);
}

enum line_kind : uint8_t { whole, byte_low };
struct param_line {
  const char* key;
  size_t offset;
  line_kind kind;
  int32_t lo, hi;
};
#define PS(k, kind, lo, hi) {#k, offsetof(picslicer_params, k), kind, lo, hi}
// In the order of the saved lines; the picture comes after v9.
const param_line kHead[] = {PS(v1, whole, 0, 100000), PS(v2, whole, 0, 100000), PS(v3, whole, 0, 100000),
                            PS(v4, whole, 0, 100000), PS(v5, whole, 0, 100000), PS(v6, whole, 0, 100000),
                            PS(v7, whole, 0, 100000), PS(v8, whole, 0, 100000), PS(v9, whole, 0, 100000)};
const param_line kTail[] = {
    PS(photo_alfa, whole, 0, 100000), PS(dir_h, byte_low, 0, 100000), PS(dir_v, byte_low, 0, 100000),
    PS(skip, whole, 0, 100000),       PS(skip_add, whole, 0, 100000), PS(levels, whole, 0, 255),
    PS(keep_bg, byte_low, 0, 1),      PS(shade, byte_low, 0, 1),      PS(overlay, byte_low, 0, 1),
    PS(overlay_alfa, whole, 0, 255),  PS(pos_x, whole, -20000, 20000), PS(pos_y, whole, -20000, 20000),
    PS(level_x, whole, -20000, 20000), PS(level_y, whole, -20000, 20000), PS(pos2_x, whole, -20000, 20000),
    PS(pos2_y, whole, -20000, 20000), PS(level2_x, whole, -20000, 20000), PS(level2_y, whole, -20000, 20000),
    PS(col_r, byte_low, 0, 255),      PS(col_g, byte_low, 0, 255),    PS(col_b, byte_low, 0, 255)};
#undef PS
uint8_t* at(picslicer_params* p, size_t off) { return reinterpret_cast<uint8_t*>(p) + off; }

void save(picslicer_params* p, src_line_writer write) {
  if (!write) return;
  char line[48];
  auto put = [&](const param_line& l) {
    int32_t v;
    if (l.kind == whole) std::memcpy(&v, at(p, l.offset), 4);
    else v = *at(p, l.offset);
    std::snprintf(line, sizeof line, "%s,%d", l.key, v);
    write(line);
  };
  for (const param_line& l : kHead) put(l);
  pic_index_save(&pool, p->photo, "photo", write);
  for (const param_line& l : kTail) put(l);
}

void load(picslicer_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "photo")) {
    pic_index_load(&pool, value, 0, &p->photo, "Picslicer: image %s not found");
    return;
  }
  if (!std::strcmp(key, "dir")) {
    (str_atoi_clamped(value, 0, 100000) == 0 ? p->dir_v : p->dir_h) = 1;
    return;
  }
  for (const auto* table : {&kHead[0], &kTail[0]}) {
    const size_t n = table == kHead ? sizeof kHead / sizeof kHead[0] : sizeof kTail / sizeof kTail[0];
    for (size_t i = 0; i < n; ++i) {
      const param_line& l = table[i];
      if (std::strcmp(key, l.key)) continue;
      const int32_t v = str_atoi_clamped(value, l.lo, l.hi);
      if (l.kind == whole) std::memcpy(at(p, l.offset), &v, 4);
      else *at(p, l.offset) = static_cast<uint8_t>(v & 0xff);
      return;
    }
  }
}

gui_window panel{};
gui_w_slider bars[] = {
    pic_bar("size", 1, 320, &live.v1),        pic_bar("sizs", 1, 10000, &live.v2),
    pic_bar("siza", 1, 320, &live.v3),        pic_bar("sizm", 0, 4000, &live.v4),
    pic_bar("sin1", 1, 20000, &live.v5),      pic_bar("mul1", 1, 4000, &live.v6),
    pic_bar("sin2", 1, 20000, &live.v7),      pic_bar("mul2", 1, 4000, &live.v8),
    pic_bar("shds", 1, 128, &live.v9),        pic_bar("p x", -128, 128, &live.pos_x),
    pic_bar("p y", -128, 128, &live.pos_y),   pic_bar("l x", -1024, 1024, &live.level_x),
    pic_bar("l y", -1024, 1024, &live.level_y), pic_bar("p2x", -128, 128, &live.pos2_x),
    pic_bar("p2y", -128, 128, &live.pos2_y),  pic_bar("l2x", -1024, 1024, &live.level2_x),
    pic_bar("l2y", -1024, 1024, &live.level2_y), pic_bar("alfa", 0, 255, &live.overlay_alfa)};
gui_w_slider across(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w) {
  gui_w_slider s = pic_bar(label, lo, hi, v, w, 1);
  s.flags = 1;
  return s;
}
gui_w_slider pal_s = across("pal", 0, 255, &live.photo_alfa, 8);
gui_w_slider skip_s = across("sk", 0, 8, &live.skip, 4);
gui_w_slider skip_add_s = across("sa", 0, 8, &live.skip_add, 4);
gui_w_slider levels_s = across("lvl", 0, 255, &live.levels, 8);
gui_w_toggle shade_w = PIC_TOGGLE(&live.shade, "sh");
gui_w_toggle dir_h_w = PIC_TOGGLE(&live.dir_h, "H");
gui_w_toggle dir_v_w = PIC_TOGGLE(&live.dir_v, "V");
gui_w_toggle keep_w = PIC_TOGGLE(&live.keep_bg, "kb");
gui_w_toggle overlay_w = PIC_TOGGLE(&live.overlay, "3dplane");
void step_button(int32_t i) { picslicer_photo_step(i); }
const gui_button_item step_items[2] = {{0, 0, "<<", ""}, {2, 0, ">>", ""}};
gui_w_buttons step_w{2, step_button, step_items};
gui_w_button col_w{"col", picslicer_col_button, ""};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &bars[0]},    {GUI_W_SLIDER, 6, 0, &bars[1]},    {GUI_W_SLIDER, 11, 0, &bars[2]},
    {GUI_W_SLIDER, 16, 0, &bars[3]},   {GUI_W_SLIDER, 21, 0, &bars[4]},   {GUI_W_SLIDER, 26, 0, &bars[5]},
    {GUI_W_SLIDER, 31, 0, &bars[6]},   {GUI_W_SLIDER, 36, 0, &bars[7]},   {GUI_W_SLIDER, 41, 0, &bars[8]},
    {GUI_W_BUTTONS, 1, 10, &step_w},   {GUI_W_TOGGLE, 6, 10, &shade_w},   {GUI_W_TOGGLE, 12, 10, &dir_h_w},
    {GUI_W_TOGGLE, 16, 10, &dir_v_w},  {GUI_W_SLIDER, 23, 10, &pal_s},    {GUI_W_SLIDER, 34, 10, &skip_s},
    {GUI_W_SLIDER, 41, 10, &skip_add_s}, {GUI_W_SLIDER, 1, 12, &bars[9]}, {GUI_W_SLIDER, 6, 12, &bars[10]},
    {GUI_W_SLIDER, 11, 12, &bars[11]}, {GUI_W_SLIDER, 16, 12, &bars[12]}, {GUI_W_SLIDER, 21, 12, &bars[13]},
    {GUI_W_SLIDER, 26, 12, &bars[14]}, {GUI_W_SLIDER, 31, 12, &bars[15]}, {GUI_W_SLIDER, 36, 12, &bars[16]},
    {GUI_W_SLIDER, 41, 12, &bars[17]}, {GUI_W_TOGGLE, 1, 21, &keep_w},    {GUI_W_TOGGLE, 7, 21, &overlay_w},
    {GUI_W_SLIDER, 23, 21, &levels_s}, {GUI_W_BUTTON, 43, 21, &col_w},    {-1, 0, 0, nullptr}};
}  // namespace

// "<<" (0) from the first picture goes to the last; ">>" (1) wraps; an empty list stays at 0.
void picslicer_photo_step(int32_t index) {
  if (index == 0) live.photo = live.photo - 1 < 0 ? pool.count - 1 : live.photo - 1;
  else if (pool.count > 0) live.photo = (live.photo + 1) % pool.count;
  if (pool.count == 0) live.photo = 0;
}

void picslicer_col_button() {
  live.col_r = static_cast<uint8_t>(tool_colours[0].r);
  live.col_g = static_cast<uint8_t>(tool_colours[0].g);
  live.col_b = static_cast<uint8_t>(tool_colours[0].b);
}

int picslicer_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<picslicer_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_12:
      if (p->overlay && ctx->frame && *ctx->frame) grid(p, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      src_panel_build(&panel, "BLACK", layout);
      ctx->panel1 = &panel;
      ctx->panel2 = nullptr;
      break;
    case SRC_MSG_POOL_ADD: pic_list_pool_add(&pool, ctx, pic_filter_none); break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void picslicer_pool_release() { pic_list_release(&pool); }

bool picslicer_rows = true;

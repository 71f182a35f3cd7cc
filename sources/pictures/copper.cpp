// copper: soft-edged bars that swing inside a moving rectangle, their colours cycling on sines,
// over a kept, faded or cleared background, optionally through a time distortion of their own.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/pe_kernels.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/master/master.h"
#include "sources/pictures/copper_kernels.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pictures.h"

namespace {
constexpr int32_t kColours = 32;

struct copper_params {
  uint8_t keep_bg, clear_bg, erase, time_ds, dir_h, dir_v, shade;
  int32_t levels, shade_size, bar_cnt, alfa, alfa_time, alfa_amp, time1, mul1, bar_size, time2, amp2;
  int32_t x, y, w, h, sx, ax, sy, ay, sw, aw, sh, ah;
  int32_t col_r, col_rs, col_ra, col_g, col_gs, col_ga, col_b, col_bs, col_ba, col_rm, col_gm, col_bm;
};
static_assert(sizeof(copper_params) == 148);
copper_params live;

// One ring per row: two rows with time_ds on would otherwise mix each other's frames.
mix_distort_state distort[4];

void defaults() {
  live = copper_params{};
  live.erase = 1;
  live.dir_h = 1;
  live.levels = 255;
  live.shade_size = 64;
  live.bar_cnt = 5;
  live.alfa = 128;
  live.alfa_time = 2000;
  live.time1 = 5000;
  live.mul1 = 500;
  live.bar_size = 32;
  live.time2 = 10000;
  live.amp2 = 8;
  live.w = screen_width;
  live.h = screen_height;
  live.sx = live.sy = live.sw = live.sh = 5000;
  live.col_r = live.col_g = live.col_b = 128;
  live.col_rs = 5000;
  live.col_gs = 6000;
  live.col_bs = 7000;
  live.col_ra = live.col_ga = live.col_ba = 32;
  live.col_rm = live.col_gm = live.col_bm = 500;
}

// sin(2 pi ((t + d) mod P) / P); a period a loaded line set to 0 acts as 1 (the wave stands).
double wave(int32_t period, int64_t d = 0) {
  const int64_t P = period < 1 ? 1 : period;
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>((int64_t{eng_time_ms} + d) % P)) / P);
}
double half(int32_t v) { return static_cast<double>(v / 2); }
int32_t clamp(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v); }

// One line at level L along a row (vertical == false) or a column, from S over N pixels,
// whole or as shaded pieces at both ends.
void bar_line(uint32_t* f, bool vertical, int32_t at, int32_t S, int32_t N, const uint8_t* colour, int32_t L,
              bool shade, int32_t ss) {
  // A line beyond the frame draws nothing, whatever its pieces.
  if (at < 0 || at >= (vertical ? screen_width : screen_height)) return;
  auto piece = [&](int64_t a, int64_t b, int32_t level) {
    if (b < a) return;
    const int32_t lo = clamp(a, -1, int64_t{1} << 30), hi = clamp(b, -1, int64_t{1} << 30);
    copper_line(f, vertical, at, lo, hi, colour, level);
  };
  if (!shade) {
    piece(S, int64_t{S} + N - 1, L);
    return;
  }
  // Pieces of ss pixels: 32 rising, the middle, 32 falling (empty when ss is 0).
  for (int32_t k = 0; k < 32; ++k) piece(int64_t{S} + int64_t{k} * ss, int64_t{S} + int64_t{k + 1} * ss - 1, (k * L) >> 5);
  piece(int64_t{S} + 32 * int64_t{ss}, int64_t{S} + N - 32 * int64_t{ss} - 1, L);
  int64_t from = int64_t{S} + N - 32 * int64_t{ss};
  for (int32_t k = 31; k >= 0; --k, from += ss) piece(from, from + ss - 1, (k * L) >> 5);
}
}  // namespace

namespace {
// What every line of a pass shares: half the bar thickness, the peak level, the shade step, the
// bars and their colours.
struct bar_setup {
  int32_t hs, A, ss, bars;
  uint8_t colours[kColours][3];
};

bar_setup bars_of(const copper_params* p, int32_t shade_size) {
  bar_setup b{};
  const int32_t s = static_cast<int32_t>(p->bar_size + p->amp2 * wave(p->time2));
  b.hs = s >> 1;
  b.A = clamp(static_cast<int64_t>(p->alfa + half(p->alfa_amp) + half(p->alfa_amp) * wave(p->alfa_time)), 0, 127);
  b.ss = shade_size >> 5;
  // At most the 32 colours there are room for.
  b.bars = p->bar_cnt < 0 ? 0 : p->bar_cnt > kColours ? kColours : p->bar_cnt;
  auto channel = [](int32_t base, int32_t amp, int32_t period, int64_t d) {
    return static_cast<uint8_t>(clamp(static_cast<int64_t>(base + half(amp) + half(amp) * wave(period, d)), 0, 255));
  };
  for (int32_t i = 0; i < b.bars; ++i) {
    b.colours[i][0] = channel(p->col_r, p->col_ra, p->col_rs, -int64_t{i} * p->col_rm);
    b.colours[i][1] = channel(p->col_g, p->col_ga, p->col_gs, -int64_t{i} * p->col_gm);
    b.colours[i][2] = channel(p->col_b, p->col_ba, p->col_bs, -int64_t{i} * p->col_bm);
  }
  return b;
}

// Bar i's middle line across a span of `across` from `from`.
int64_t bar_centre(const copper_params* p, int32_t i, int32_t from, int32_t across, int32_t hs) {
  return static_cast<int64_t>((from + (across >> 1)) + ((across >> 1) - hs) * wave(p->time1, int64_t{i} * p->mul1));
}
}  // namespace

void copper_draw_bars(uint32_t* f, const void* params, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t dir,
                      int32_t erase, int32_t shade, int32_t shade_size) {
  const auto* p = static_cast<const copper_params*>(params);
  const bar_setup b = bars_of(p, shade_size);
  const int32_t hs = b.hs, A = b.A;
  if (erase && W > 0 && H > 0) {
    const uint8_t black[3] = {0, 0, 0};
    gfx_fill_rect(f, X, Y, X + W - 1, Y + H - 1, black);
  }
  if (W <= 0 || H <= 0 || hs <= 0) return;
  const bool vertical = dir == 1;
  const int32_t across = vertical ? W : H;
  const int32_t from = vertical ? X : Y;
  const int32_t S = vertical ? Y : X, N = vertical ? H : W;
  for (int32_t i = 0; i < b.bars; ++i) {
    const int64_t c = bar_centre(p, i, from, across, hs);
    for (int32_t j = 0; j < hs; ++j) {
      const int32_t up = static_cast<int32_t>((int64_t{j} * A) / hs);
      bar_line(f, vertical, clamp(c - hs + j, -1, int64_t{1} << 30), S, N, b.colours[i], up, shade, b.ss);
    }
    for (int32_t j = 0; j < hs; ++j) {
      const int32_t down = A - static_cast<int32_t>((int64_t{j} * A) / hs);
      bar_line(f, vertical, clamp(c + j, -1, int64_t{1} << 30), S, N, b.colours[i], down, shade, b.ss);
    }
  }
}

namespace {
struct rect {
  int32_t X, Y, W, H;
};

rect rect_of(const copper_params* p) {
  const int32_t SW = screen_width, SH = screen_height;
  int32_t X = static_cast<int32_t>(p->x + p->ax * wave(p->sx));
  int32_t Y = static_cast<int32_t>(p->y + p->ay * wave(p->sy));
  int32_t W = static_cast<int32_t>(p->w + p->aw * wave(p->sw));
  int32_t H = static_cast<int32_t>(p->h + p->ah * wave(p->sh));
  X = clamp(X, 0, SW - 1);
  Y = clamp(Y, 0, SH - 1);
  W = clamp(W, 0, SW);
  H = clamp(H, 0, SH);
  if (X + W > SW) W = SW - X;
  if (Y + H > SH) H = SH - Y;
  return {X, Y, W, H};
}

// The pieces bar_line draws along a line from S over N pixels, clipped to `along`.
void pieces_of(std::vector<copper_piece>& out, int32_t S, int32_t N, bool shade, int32_t ss, int32_t along) {
  out.clear();
  auto piece = [&](int64_t a, int64_t b, int32_t k) {
    if (b < a) return;
    int32_t lo = clamp(a, -1, int64_t{1} << 30), hi = clamp(b, -1, int64_t{1} << 30);
    if (hi < 0 || lo >= along) return;
    if (lo < 0) lo = 0;
    if (hi >= along) hi = along - 1;
    out.push_back({lo, hi, k});
  };
  if (!shade) {
    piece(S, int64_t{S} + N - 1, 32);
    return;
  }
  for (int32_t k = 0; k < 32; ++k) piece(int64_t{S} + int64_t{k} * ss, int64_t{S} + int64_t{k + 1} * ss - 1, k);
  piece(int64_t{S} + 32 * int64_t{ss}, int64_t{S} + N - 32 * int64_t{ss} - 1, 32);
  int64_t from = int64_t{S} + N - 32 * int64_t{ss};
  for (int32_t k = 31; k >= 0; --k, from += ss) piece(from, from + ss - 1, k);
}

struct line_list {
  std::vector<int32_t> at, level;
  std::vector<const uint8_t*> colour;
  void clear() {
    at.clear();
    level.clear();
    colour.clear();
  }
  void add(int32_t a, int32_t l, const uint8_t* c) {
    at.push_back(a);
    level.push_back(l);
    colour.push_back(c);
  }
  void draw(uint32_t* f, bool vertical, const std::vector<copper_piece>& pieces) const {
    const copper_lines l{vertical,      pieces.data(), static_cast<int32_t>(pieces.size()), at.data(), level.data(),
                         colour.data(), static_cast<int32_t>(at.size())};
    copper_lines_draw(f, l, 0, screen_height);
  }
};

// copper_draw_bars drawn as whole lists of lines. With `erased_later` (a row pass the column
// pass's erase follows) neither this pass's erase nor its pixels inside the rectangle are drawn:
// nobody would see them.
void draw_pass(uint32_t* f, const copper_params* p, const rect& r, int32_t dir, bool erased_later) {
  const bar_setup b = bars_of(p, p->shade_size);
  if (p->erase && r.W > 0 && r.H > 0 && !erased_later) {
    const uint8_t black[3] = {0, 0, 0};
    gfx_fill_rect(f, r.X, r.Y, r.X + r.W - 1, r.Y + r.H - 1, black);
  }
  if (r.W <= 0 || r.H <= 0 || b.hs <= 0) return;
  const bool vertical = dir == 1;
  const int32_t across = vertical ? r.W : r.H, from = vertical ? r.X : r.Y;
  const int32_t S = vertical ? r.Y : r.X, N = vertical ? r.H : r.W;
  const int32_t lines_in = vertical ? screen_width : screen_height, along = vertical ? screen_height : screen_width;
  // Lines on the rectangle's rows when a later erase covers it, and all the others: rows apart
  // never share a pixel, so the two lists may go one after the other.
  thread_local line_list open, covered;
  open.clear();
  covered.clear();
  auto add = [&](int64_t c, int32_t level, const uint8_t* colour) {
    const int32_t a = clamp(c, -1, int64_t{1} << 30);
    if (a < 0 || a >= lines_in) return;
    (erased_later && a >= r.Y && a < r.Y + r.H ? covered : open).add(a, level, colour);
  };
  for (int32_t i = 0; i < b.bars; ++i) {
    const int64_t c = bar_centre(p, i, from, across, b.hs);
    for (int32_t j = 0; j < b.hs; ++j) add(c - b.hs + j, static_cast<int32_t>((int64_t{j} * b.A) / b.hs), b.colours[i]);
    for (int32_t j = 0; j < b.hs; ++j) add(c + j, b.A - static_cast<int32_t>((int64_t{j} * b.A) / b.hs), b.colours[i]);
  }
  thread_local std::vector<copper_piece> pieces, outside;
  pieces_of(pieces, S, N, p->shade, b.ss, along);
  open.draw(f, vertical, pieces);
  if (covered.at.empty()) return;
  // Each piece without the rectangle's columns: what is left on either side, in piece order.
  outside.clear();
  for (const copper_piece& c : pieces) {
    if (c.lo < r.X) outside.push_back({c.lo, c.hi < r.X - 1 ? c.hi : r.X - 1, c.k});
    if (c.hi >= r.X + r.W) outside.push_back({c.lo > r.X + r.W ? c.lo : r.X + r.W, c.hi, c.k});
  }
  covered.draw(f, vertical, outside);
}

// fn(first, count) over the frame's pixels outside the rectangle (all of them when `skip` is
// false), in rising order.
template <typename F>
void outside_spans(const rect& r, bool skip, F&& fn) {
  const int64_t SW = screen_width, SH = screen_height;
  if (!skip) {
    fn(int64_t{0}, SW * SH);
    return;
  }
  if (r.Y > 0) fn(int64_t{0}, r.Y * SW);
  for (int64_t y = r.Y; y < r.Y + r.H; ++y) {
    if (r.X > 0) fn(y * SW, int64_t{r.X});
    if (r.X + r.W < SW) fn(y * SW + r.X + r.W, SW - r.X - r.W);
  }
  if (r.Y + r.H < SH) fn((r.Y + r.H) * SW, (SH - r.Y - r.H) * SW);
}

void distort_frame(const copper_params* p, int32_t row, uint32_t* f) {
  if (!p->time_ds || row < 0 || row >= 4) return;
  mix_distort_state& st = distort[row];
  // Made on first use, again when the screen size changed; a failed allocation skips.
  if (!st.ring || st.pixels != int64_t{screen_width} * screen_height) mix_distort_alloc(&st);
  mix_time_distort(&st, f);
}

// Everything an erase of the rectangle later covers is left out: the kept background, its
// fading and the row pass inside it.
void render(const copper_params* p, int32_t row, uint32_t* f) {
  const rect r = rect_of(p);
  const size_t bytes = size_t(screen_width) * size_t(screen_height) * 4;
  uint32_t* work = row >= 0 && row < 4 ? pe_work_frame(row) : nullptr;
  const bool erased = p->erase && r.W > 0 && r.H > 0 && (p->dir_h || p->dir_v);
  if (p->keep_bg && work)
    outside_spans(r, erased, [&](int64_t at, int64_t n) { std::memcpy(f + at, work + at, size_t(n) * 4); });
  if (p->clear_bg) {
    outside_spans(r, erased, [&](int64_t at, int64_t n) { std::memset(f + at, 0, size_t(n) * 4); });
  } else if (p->levels < 255) {
    // The fade leaves an odd frame's last pixel, as mix_tint does.
    const int64_t pairs = (int64_t{screen_width} * screen_height) & ~int64_t{1};
    outside_spans(r, erased, [&](int64_t at, int64_t n) {
      if (at + n > pairs) n = pairs - at;
      if (n > 0) copper_tint_span(f + at, n, static_cast<uint32_t>(p->levels));
    });
  }
  if (p->dir_h) draw_pass(f, p, r, 0, p->dir_v && erased);
  if (p->dir_v) draw_pass(f, p, r, 1, false);
  distort_frame(p, row, f);
  if (p->keep_bg && work) std::memcpy(work, f, bytes);
}

// The plain frame: every step over the whole frame, line by line.
void render_ref(const copper_params* p, int32_t row, uint32_t* f) {
  const rect r = rect_of(p);
  const size_t bytes = size_t(screen_width) * size_t(screen_height) * 4;
  uint32_t* work = row >= 0 && row < 4 ? pe_work_frame(row) : nullptr;
  if (p->keep_bg && work) std::memcpy(f, work, bytes);
  if (p->clear_bg) gfx_clear(f);
  else if (p->levels < 255) mix_tint(f, static_cast<uint32_t>(p->levels) * 0x010101u);
  if (p->dir_h) copper_draw_bars(f, p, r.X, r.Y, r.W, r.H, 0, p->erase, p->shade, p->shade_size);
  if (p->dir_v) copper_draw_bars(f, p, r.X, r.Y, r.W, r.H, 1, p->erase, p->shade, p->shade_size);
  distort_frame(p, row, f);
  if (p->keep_bg && work) std::memcpy(work, f, bytes);
}

enum line_kind : uint8_t { flag01, byte_low, whole };
struct param_line {
  const char* key;
  size_t offset;
  line_kind kind;
  int32_t hi;  // -1: screen_width, -2: screen_height
};
#define CU(k, kind, hi) {#k, offsetof(copper_params, k), kind, hi}
// In the order of the saved lines.
const param_line kLines[] = {
    CU(bar_cnt, whole, 20000),  CU(bar_size, whole, 20000), CU(time2, whole, 20000),   CU(amp2, whole, 20000),
    CU(time1, whole, 20000),    CU(mul1, whole, 20000),     CU(alfa, whole, 20000),    CU(alfa_time, whole, 20000),
    CU(alfa_amp, whole, 20000), CU(levels, whole, 255),     CU(dir_h, byte_low, 20000), CU(dir_v, byte_low, 20000),
    CU(shade, byte_low, 20000), CU(shade_size, whole, 20000), CU(keep_bg, flag01, 1),  CU(clear_bg, flag01, 1),
    CU(erase, flag01, 1),       CU(time_ds, flag01, 1),     CU(x, whole, 20000),       CU(sx, whole, 20000),
    CU(ax, whole, 20000),       CU(y, whole, 20000),        CU(sy, whole, 20000),      CU(ay, whole, 20000),
    CU(w, whole, -1),           CU(sw, whole, 20000),       CU(aw, whole, 20000),      CU(h, whole, -2),
    CU(sh, whole, 20000),       CU(ah, whole, 20000),       CU(col_r, whole, 20000),   CU(col_rs, whole, 20000),
    CU(col_ra, whole, 20000),   CU(col_rm, whole, 20000),   CU(col_g, whole, 20000),   CU(col_gs, whole, 20000),
    CU(col_ga, whole, 20000),   CU(col_gm, whole, 20000),   CU(col_b, whole, 20000),   CU(col_bs, whole, 20000),
    CU(col_ba, whole, 20000),   CU(col_bm, whole, 20000),
};
#undef CU
static_assert(sizeof kLines / sizeof kLines[0] == 42);

uint8_t* field(copper_params* p, size_t off) { return reinterpret_cast<uint8_t*>(p) + off; }

void save(copper_params* p, src_line_writer write) {
  if (!write) return;
  char line[64];
  for (const param_line& l : kLines) {
    int32_t v;
    if (l.kind == whole) std::memcpy(&v, field(p, l.offset), 4);
    else v = *field(p, l.offset);
    std::snprintf(line, sizeof line, "%s,%d", l.key, v);
    write(line);
  }
}

void load(copper_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  for (const param_line& l : kLines) {
    if (std::strcmp(key, l.key)) continue;
    const int32_t hi = l.hi == -1 ? screen_width : l.hi == -2 ? screen_height : l.hi;
    const int32_t v = str_atoi_clamped(value, 0, hi < 0 ? 0 : hi);
    if (l.kind == whole) std::memcpy(field(p, l.offset), &v, 4);
    else *field(p, l.offset) = static_cast<uint8_t>(v & 0xff);
    return;
  }
}

gui_window panel{};
gui_w_slider sliders[] = {
    pic_bar("cnt", 1, 32, &live.bar_cnt),      pic_bar("size", 1, 128, &live.bar_size),
    pic_bar("stim", 1, 20000, &live.time2),    pic_bar("samp", 1, 64, &live.amp2),
    pic_bar("tpos", 1, 20000, &live.time1),    pic_bar("tadd", 1, 2048, &live.mul1),
    pic_bar("alfa", 0, 128, &live.alfa),       pic_bar("at", 1, 20000, &live.alfa_time, 2),
    pic_bar("aa", 0, 128, &live.alfa_amp, 2),  pic_bar("lvl", 0, 255, &live.levels, 3),
    pic_bar("x", 0, 1280, &live.x, 1),         pic_bar("y", 0, 720, &live.y, 1),
    pic_bar("w", 0, 1280, &live.w, 1),         pic_bar("h", 0, 720, &live.h, 1),
    pic_bar("x", 1, 20000, &live.sx, 1),       pic_bar("x", 0, 640, &live.ax, 1),
    pic_bar("y", 1, 20000, &live.sy, 1),       pic_bar("y", 0, 480, &live.ay, 1),
    pic_bar("w", 1, 20000, &live.sw, 1),       pic_bar("w", 0, 640, &live.aw, 1),
    pic_bar("h", 1, 20000, &live.sh, 1),       pic_bar("h", 0, 480, &live.ah, 1),
    pic_bar("R", 0, 255, &live.col_r, 1),      pic_bar("t", 1, 20000, &live.col_rs, 1),
    pic_bar("a", 0, 255, &live.col_ra, 1),     pic_bar("m", 0, 3000, &live.col_rm, 1),
    pic_bar("G", 0, 255, &live.col_g, 1),      pic_bar("t", 1, 20000, &live.col_gs, 1),
    pic_bar("a", 0, 255, &live.col_ga, 1),     pic_bar("m", 0, 3000, &live.col_gm, 1),
    pic_bar("B", 0, 255, &live.col_b, 1),      pic_bar("t", 1, 20000, &live.col_bs, 1),
    pic_bar("a", 0, 255, &live.col_ba, 1),     pic_bar("m", 0, 3000, &live.col_bm, 1),
    pic_bar("ss", 32, 256, &live.shade_size, 2),
};
// Columns of the sliders above, all on row 0 for the first ten and row 10 for the rest.
const int32_t kColumns[] = {1, 6, 11, 16, 21, 26, 31, 36, 39, 43, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13,
                            15, 16, 17, 18, 20, 21, 22, 23, 25, 26, 27, 28, 30};
constexpr int32_t kSliders = sizeof sliders / sizeof sliders[0];
static_assert(sizeof kColumns / sizeof kColumns[0] == kSliders);
gui_w_toggle toggles[] = {PIC_TOGGLE(&live.keep_bg, "keep bg"), PIC_TOGGLE(&live.clear_bg, "clear bg"),
                          PIC_TOGGLE(&live.erase, "erase"),     PIC_TOGGLE(&live.time_ds, "time ds"),
                          PIC_TOGGLE(&live.dir_h, "hor"),       PIC_TOGGLE(&live.dir_v, "ver"),
                          PIC_TOGGLE(&live.shade, "shade")};
const int32_t kToggleRows[] = {10, 12, 14, 16, 18, 19, 21};
constexpr int32_t kToggles = sizeof toggles / sizeof toggles[0];
gui_layout_row layout[kSliders + kToggles + 1];

void build_panel(source_ctx* ctx) {
  sliders[12].maximum = screen_width;
  sliders[13].maximum = screen_height;
  int32_t n = 0;
  for (int32_t i = 0; i < kSliders; ++i) layout[n++] = {GUI_W_SLIDER, kColumns[i], i < 10 ? 0 : 10, &sliders[i]};
  for (int32_t i = 0; i < kToggles; ++i) layout[n++] = {GUI_W_TOGGLE, 35, kToggleRows[i], &toggles[i]};
  layout[n] = {-1, 0, 0, nullptr};
  src_panel_build(&panel, "XJ-COPPER", layout);
  ctx->panel1 = &panel;
  ctx->panel2 = nullptr;
}
}  // namespace

int copper_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<copper_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: build_panel(ctx); break;
    case SRC_MSG_SHUTDOWN: copper_release(); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void copper_render_ref(source_ctx* ctx) {
  if (!ctx || !ctx->frame || !*ctx->frame) return;
  render_ref(ctx->params ? static_cast<copper_params*>(ctx->params) : &live, ctx->row, *ctx->frame);
}

void copper_release() {
  for (mix_distort_state& st : distort) mix_distort_free(&st);
}

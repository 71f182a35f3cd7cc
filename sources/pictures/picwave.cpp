// picwave: a walk over the frame in sine-swung steps rebuilds two cross-faded pictures strip by
// strip, from rows that wave up and down, drawn at a place that slides sideways; polylines that
// follow the strips' places can be drawn on top.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/lines.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/scene_colours.h"

namespace {
// Rebuilds a frame from one-row strips of two pictures, placed and mixed by sines of the engine
// time. picwave_proc answers the host's messages on the caller's parameter block, or on the shared
// live block when there is none. A render fetches both pictures, lets walk draw the strips and
// note the places of the rows it visits in the block's table, then lets overlay read that table
// for its polylines. Overlay therefore has to follow walk. The panel's widgets point into live
// alone.
constexpr const char* kGroup = "picwave";
// One entry per output row: the tallest frames the engine makes (4096 x 2160) fit.
constexpr int32_t kRows = 4096;

// The table sits inside the block, so block_size counts it and the places last from one render to
// the next; save leaves it out. v is indexed from 0 while its names count from 1: v[4] is v5,
// v[10] is v11.
struct picwave_params {
  int32_t pic1, pic2;
  int32_t v[13];  // v1 .. v13
  int32_t cros;
  int32_t table[kRows];
  uint8_t keep_bg, overlay, col_r, col_g, col_b;
};

picwave_params live;
source_picture_list pool;

// Keeps divisors and periods at 1 or more; load accepts 0 for the periods, which would otherwise
// divide by zero.
int64_t at_least1(int64_t v) { return v < 1 ? 1 : v; }
// sin(2 pi x (a mod period) / period) with the remainder on integers; a period below 1
// stands still.
double wave(int64_t a, int64_t period) {
  period = at_least1(period);
  // A negative a keeps its sign through the remainder, and the sine follows it without a break.
  // For a = 250 and a period of 1000 the result is sin(pi / 2) = 1.
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(a % period)) / period);
}

void defaults() {
  live = picwave_params{};
  const int32_t v[13] = {1000, 5, 10, 10000, 320, 7000, 8000, 8000, 200, 0, 16, 255, 16};
  std::memcpy(live.v, v, sizeof v);
  live.cros = 128;
  live.keep_bg = 1;
  live.col_r = live.col_g = live.col_b = 255;
}

void walk(picwave_params* p, uint32_t* f, const image& a, const image& b) {
  const int64_t t = eng_time_ms;
  // The table has kRows entries, so a taller frame is walked only down to that row.
  const int32_t H = screen_height < kRows ? screen_height : kRows;
  const int64_t w1 = at_least1(a.width);
  // A quarter of the height b has to spare over the frame. With b 1280 high and a frame of 1080, A
  // is 50 and sy below runs from y to y + 200, so the last row, 1079, reads at most b's row 1279.
  const double A = static_cast<double>((b.height - screen_height > 0 ? b.height - screen_height : 0) / 2 / 2);
  // Each strip averages its place with what its row already holds, so last frame's places must go
  // first. Rows the walk jumps over stay 0.
  std::memset(p->table, 0, sizeof p->table);
  int64_t x = 0, y = 0, x0 = 0, phase_a = 0, phase_b = 0;
  const double s = static_cast<double>(p->v[4] / 2);
  const uint8_t alpha1 = p->pic1 >= 0, alpha2 = p->pic2 >= 0;
  // The waves of the time alone, and the ripple of a row, are worked out once.
  const int32_t d = static_cast<int32_t>(p->v[8] * wave(t, p->v[5]));
  const int64_t beat = static_cast<int64_t>(100 + 100 * wave(t, p->v[0]));
  // No row is -1, so the first strip always works out its ripple.
  int64_t ripple_y = -1;
  double ripple_sin = 0;
  const bool fast = gfx_blit_alpha_fast_allowed();
  // Draws one strip, a single row high. A picture with an index of 0 or more goes through the
  // alpha blit, a negative index through the plain one.
  const auto piece = [&](int32_t dx, int32_t dy, int32_t n, const image* pic, int32_t sx, int32_t sy, uint8_t alpha,
                         uint8_t op) {
    if (alpha) gfx_blit_alpha_checked(f, dx, dy, n, 1, pic, sx, sy, op, fast);
    else gfx_blit(f, dx, dy, n, 1, pic, sx, sy, 0, 0, op);
  };
  while (y < H) {
    // The step swings between 0 and 2 s: with v5 at 320, s is 160 and a step covers 0 to 320
    // pixels.
    int64_t nx = static_cast<int64_t>(static_cast<double>(x) + s + s * wave(t - phase_a, p->v[3]));
    // A step that reaches no pixel would never end the walk: every step moves on at least one.
    x = nx > x ? nx : x + 1;
    // Past picture a's width the walk wraps and moves down one row per width passed. With w1 =
    // 640, x = 1500 becomes x = 220 two rows further down, and the row between gets no strip.
    if (x >= w1) {
      const int64_t q = x / w1;
      y += q;
      x -= q * w1;
    }
    // The wrap may have carried y past the last row, where the table has no place for it.
    if (y < H) {
      if (y != ripple_y) {
        const double ripple = 6.283185306 * static_cast<double>((t % 100) + 3 * y) / 100 + 3 * y;
        ripple_sin = std::sin(ripple);
        ripple_y = y;
      }
      // beat gives 0 to 200 and the ripple 0 to 54; cros is added on top, so the sum can pass 255
      // and is clamped before it becomes a byte.
      int64_t op = static_cast<int64_t>(beat + 27 + 27 * ripple_sin) + p->cros;
      op = op < 0 ? 0 : op > 255 ? 255 : op;
      // A running average over the strips of one row. With d = 40, a first strip at x0 = 0 stores
      // 20, and a second at x0 = 150 stores (150 + 20 + 40) / 2 = 105.
      p->table[y] = static_cast<int32_t>((x0 + p->table[y] + d) >> 1);
      const int64_t n = x - x0 + 1;
      const int32_t sy = static_cast<int32_t>(static_cast<double>(y) + 2 * A +
                                              A * (wave(t - phase_a, p->v[6]) + wave(t - phase_b, p->v[7])));
      // After a wrap x can lie left of x0, which makes n zero or negative: that strip is not
      // drawn, though its place is still noted and the next start is still set.
      if (n >= 1) {
        const int32_t dx = static_cast<int32_t>(x0 + d), dy = static_cast<int32_t>(y);
        const auto len = static_cast<int32_t>(n), from = static_cast<int32_t>(x0);
        // Picture b goes down first at op and a over it at the remainder: op = 200 draws b at 200
        // and a at 55.
        piece(dx, dy, len, &b, from, sy, alpha2, static_cast<uint8_t>(op));
        piece(dx, dy, len, &a, from, sy, alpha1, static_cast<uint8_t>(255 - op));
      }
      // The next strip starts 20 pixels before this one's last pixel, so neighbours overlap; near
      // the left edge it starts at 0.
      x0 = x - 20 > 0 ? x - 20 : 0;
    }
    // The phases advance once per step, not per row, and start at 0 each frame, so the same time
    // and settings give the same walk.
    phase_a += p->v[1];
    phase_b += p->v[2];
  }
}

// Draws hop polylines with a point every hop rows. Line i reads the table i rows further down and
// is moved i x v13 pixels sideways.
void overlay(const picwave_params* p, uint32_t* f) {
  const int32_t H = screen_height < kRows ? screen_height : kRows;
  const int32_t hop = p->v[10];
  // A hop of 0 would never move the row loop on, and H is the divisor of the table index.
  if (hop < 1 || H < 1) return;
  const uint8_t colour[3] = {p->col_r, p->col_g, p->col_b};
  for (int32_t i = 0; i < hop; ++i) {
    int32_t px = 0, py = 0;
    for (int32_t r = 0; r < H; r += hop) {
      // The remainder keeps the index on the walked rows: with H = 1080, i = 15 and r = 1072 it
      // reads entry 7.
      const int32_t x = p->v[9] + i * p->v[12] + p->table[(i + r) % H], y = r + hop / 2;
      if (r > 0) gfx_line_aa(f, px, py, x, y, colour, p->v[11], 0);
      px = x;
      py = y;
    }
  }
}

void render(picwave_params* p, int32_t row, uint32_t* f) {
  const size_t n = size_t(screen_width) * screen_height;
  uint32_t* keep = row < 4 ? frame_pool.frame_chan[row] : nullptr;
  // With keep_bg the strips are drawn over the row's own last result, so the picture builds up
  // from frame to frame. Rows from 4 on have no kept frame.
  if (p->keep_bg && keep) std::memcpy(f, keep, n * 4);
  image a{}, b{};
  // Both pictures must be there and of kind 2. Otherwise nothing is drawn here and the table still
  // holds the places of an earlier walk.
  if (pic_fetch(&pool, row, p->pic1, &a) && pic_fetch(&pool, row, p->pic2, &b) && a.kind == 2 &&
      b.kind == 2)
    walk(p, f, a, b);
  // Stored before the overlay is drawn, so the polylines do not pile up in the kept frame.
  if (p->keep_bg && keep) std::memcpy(keep, f, n * 4);
  if (p->overlay && p->v[10] > 0) overlay(p, f);
}

void save(const picwave_params* p, src_line_writer write) {
  if (!write) return;
  pic_index_save(&pool, p->pic1, "pic1", write);
  pic_index_save(&pool, p->pic2, "pic2", write);
  char line[48];
  for (int i = 0; i < 13; ++i) {
    std::snprintf(line, sizeof line, "v%d,%d", i + 1, p->v[i]);
    write(line);
  }
  const struct {
    const char* key;
    uint8_t v;
  } bytes[] = {{"keep_bg", p->keep_bg}, {"overlay", p->overlay}, {"col_r", p->col_r}, {"col_g", p->col_g},
               {"col_b", p->col_b}};
  for (const auto& b : bytes) {
    std::snprintf(line, sizeof line, "%s,%d", b.key, b.v);
    write(line);
  }
}

void load(picwave_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic1") || !std::strcmp(key, "pic2")) {
    pic_index_load(&pool, value, -4, key[3] == '1' ? &p->pic1 : &p->pic2, "Picwave: image %s not found");
    return;
  }
  // Limits for v1 to v13 in order. Only v10, the sideways shift, may be negative.
  static const int32_t lo[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, -2000, 0, 0, 0};
  static const int32_t hi[13] = {100000, 100000, 100000, 100000, 100000, 100000, 100000,
                                 100000, 100000, 2000, 64, 255, 128};
  for (int i = 0; i < 13; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "v%d", i + 1);
    if (!std::strcmp(key, name)) {
      p->v[i] = str_atoi_clamped(value, lo[i], hi[i]);
      return;
    }
  }
  const struct {
    const char* key;
    uint8_t* at;
    int32_t hi;
  } bytes[] = {{"keep_bg", &p->keep_bg, 1}, {"overlay", &p->overlay, 1}, {"col_r", &p->col_r, 255},
               {"col_g", &p->col_g, 255}, {"col_b", &p->col_b, 255}};
  for (const auto& b : bytes)
    if (!std::strcmp(key, b.key)) {
      *b.at = static_cast<uint8_t>(str_atoi_clamped(value, 0, b.hi));
      return;
    }
}

gui_window panel1{}, panel2{};
// After v9 the labels change: shft is v10, hop v11, alfa v12 and xmul v13, with cros between v9
// and them.
gui_w_slider sliders[14] = {
    pic_bar(" v1", 1, 5000, &live.v[0]),   pic_bar(" v2", 1, 50, &live.v[1]),
    pic_bar(" v3", 0, 255, &live.v[2]),    pic_bar(" v4", 1, 20000, &live.v[3]),
    pic_bar(" v5", 64, 2048, &live.v[4]),  pic_bar(" v6", 1, 20000, &live.v[5]),
    pic_bar(" v7", 1, 20000, &live.v[6]),  pic_bar(" v8", 1, 20000, &live.v[7]),
    pic_bar(" v9", 0, 400, &live.v[8]),    pic_bar("cros", 0, 255, &live.cros),
    pic_bar("shft", -2000, 2000, &live.v[9]), pic_bar("hop", 0, 64, &live.v[10]),
    pic_bar("alfa", 0, 255, &live.v[11]),  pic_bar("xmul", 0, 255, &live.v[12])};
gui_w_toggle overlay_w = PIC_TOGGLE(&live.overlay, "overlay");
gui_w_toggle keep_w = PIC_TOGGLE(&live.keep_bg, "keep bg");
// Buttons stay within the list; with no pictures "next" leaves the value as it is.
void pic1_step(int32_t i) { live.pic1 = pic_button_step(live.pic1, i, pool.count); }
void pic2_step(int32_t i) { live.pic2 = pic_button_step(live.pic2, i, pool.count); }
void col_button(int32_t) {
  live.col_r = static_cast<uint8_t>(tool_colours[0].r);
  live.col_g = static_cast<uint8_t>(tool_colours[0].g);
  live.col_b = static_cast<uint8_t>(tool_colours[0].b);
}
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
const gui_button_item col_items[1] = {{0, 0, "col", ""}};
gui_w_buttons pic1_w{2, pic1_step, step_items};
gui_w_buttons pic2_w{2, pic2_step, step_items};
gui_w_buttons col_w{1, col_button, col_items};
// The maximum of 0 is a placeholder; building the panel sets it from the list's count.
gui_w_number pic1_n{"", -4, 0, &live.pic1, -1, "^HELP^", -1};
gui_w_number pic2_n{"", -4, 0, &live.pic2, -1, "^HELP^", -1};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},   {GUI_W_SLIDER, 6, 0, &sliders[1]},
    {GUI_W_SLIDER, 11, 0, &sliders[2]},  {GUI_W_SLIDER, 16, 0, &sliders[3]},
    {GUI_W_SLIDER, 21, 0, &sliders[4]},  {GUI_W_SLIDER, 26, 0, &sliders[5]},
    {GUI_W_SLIDER, 31, 0, &sliders[6]},  {GUI_W_SLIDER, 36, 0, &sliders[7]},
    {GUI_W_SLIDER, 41, 0, &sliders[8]},  {GUI_W_SLIDER, 6, 12, &sliders[9]},
    {GUI_W_SLIDER, 26, 12, &sliders[10]}, {GUI_W_SLIDER, 31, 12, &sliders[11]},
    {GUI_W_SLIDER, 36, 12, &sliders[12]}, {GUI_W_SLIDER, 41, 12, &sliders[13]},
    {GUI_W_TOGGLE, 1, 11, &overlay_w},   {GUI_W_TOGGLE, 1, 10, &keep_w},
    {GUI_W_BUTTONS, 20, 10, &pic1_w},    {GUI_W_NUMBER, 30, 10, &pic1_n},
    {GUI_W_BUTTONS, 20, 11, &pic2_w},    {GUI_W_NUMBER, 30, 11, &pic2_n},
    {GUI_W_BUTTONS, 43, 21, &col_w},     {-1, 0, 0, nullptr}};
}  // namespace

int picwave_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<picwave_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_INPUT: pic_pair_input(ctx, &p->pic1, &p->pic2, pool.count); break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      // Pictures may have joined the list since the last build. An empty list gives a maximum of
      // -1.
      pic1_n.maximum = pic2_n.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "PICWAVE", layout);
      break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void picwave_pool_release() { pic_list_release(&pool); }
// block must point to a picwave_params; the result points into it and lasts no longer than it
// does.
const int32_t* picwave_row_table(const void* block) {
  return static_cast<const picwave_params*>(block)->table;
}

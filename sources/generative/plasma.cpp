#include "sources/generative/plasma.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/clock.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/image.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "sources/generative/gen_panel.h"
#include "sources/generative/plasma_kernels.h"

const plasma_waves plasma_init_waves[2] = {
    {1.520796f, 3.141593f, 0.785398f, 4.86239f, 0.02f, 0.011f, 0.009f, 0.019f},
    {2.094395f, 3.783369f, 0.950607f, 1.791177f, 0.0143f, 0.0201f, 0.00023f, 0.001f}};

namespace {
plasma_params live{};

// The tables every row reads, and the ones a render rebuilt this frame. Rows that render
// beside the rebuilding row keep reading the current table; the next tick (engine thread,
// no render running) makes the rebuilt one current.
image tables[2]{};
image rebuilt[2]{};
plasma_waves rebuilt_from[2]{};
std::mutex rebuild_lock;

const plasma_waves reset_waves[2] = {
    {1.5707964f, 3.1415927f, 0.7853982f, 4.712389f, 0.016f, 0.01f, 0.0013f, 0.015f},
    {2.0943952f, 3.7233691f, 0.91060656f, 1.7511772f, 0.0133f, 0.0111f, 0.00023f, 0.01005f}};

void build_tables() {
  std::lock_guard<std::mutex> hold(rebuild_lock);
  for (int k = 0; k < 2; ++k) {
    img_free(&rebuilt[k]);
    if (img_alloc8(&tables[k], plasma_side, plasma_side))
      plasma_table_fill(tables[k].pixels, plasma_init_waves[k]);
  }
}

void swap_rebuilt() {
  std::lock_guard<std::mutex> hold(rebuild_lock);
  for (int k = 0; k < 2; ++k)
    if (rebuilt[k].pixels) {
      img_free(&tables[k]);
      tables[k] = rebuilt[k];
      rebuilt[k] = image{};
    }
}

// The table layer k draws this frame: a request builds (or shares) the rebuilt one.
const uint8_t* layer_table(int k, uint8_t* request, const plasma_waves& w) {
  std::lock_guard<std::mutex> hold(rebuild_lock);
  if (!*request) return tables[k].pixels;
  if (rebuilt[k].pixels) {
    // Another row rebuilt it this frame: the same waves share it, others wait a frame.
    if (std::memcmp(&rebuilt_from[k], &w, sizeof w) == 0) *request = 0;
    return rebuilt[k].pixels;
  }
  *request = 0;
  if (!img_alloc8(&rebuilt[k], plasma_side, plasma_side)) return nullptr;
  plasma_table_fill(rebuilt[k].pixels, w);
  rebuilt_from[k] = w;
  return rebuilt[k].pixels;
}

int32_t period(int32_t p) {
  return p < plasma_period_min ? plasma_period_min : p > plasma_period_max ? plasma_period_max : p;
}

void render(plasma_params* p, uint32_t* frame) {
  const int32_t w = screen_width, h = screen_height;
  const uint8_t* t1 = layer_table(0, &p->gen1_request, p->w1);
  const uint8_t* t2 = layer_table(1, &p->gen2_request, p->w2);
  if (!t1 || !t2) {
    gfx_clear(frame);
    return;
  }
  int32_t x1, y1, x2, y2;
  plasma_corners(*p, eng_time_ms, w, h, &x1, &y1, &x2, &y2);
  uint32_t pal[257];
  plasma_palette(*p, pal);
  plasma_rows(frame, w, h, t1, x1, y1, t2, x2, y2, plasma_side, pal);
}

struct wave_key {
  const char* key;
  int layer;
  int index;  // 0..7 into plasma_waves, 8..9 periods tx, ty
};
const wave_key keys[20] = {
    {"plasma1_s1x", 0, 0}, {"plasma1_s2x", 0, 1}, {"plasma1_s1y", 0, 2}, {"plasma1_s2y", 0, 3},
    {"plasma1_p1x", 0, 4}, {"plasma1_p2x", 0, 5}, {"plasma1_p1y", 0, 6}, {"plasma1_p2y", 0, 7},
    {"plasma2_s1x", 1, 0}, {"plasma2_s2x", 1, 1}, {"plasma2_s1y", 1, 2}, {"plasma2_s2y", 1, 3},
    {"plasma2_p1x", 1, 4}, {"plasma2_p2x", 1, 5}, {"plasma2_p1y", 1, 6}, {"plasma2_p2y", 1, 7},
    {"plasma1_tx", 0, 8},  {"plasma1_ty", 0, 9},  {"plasma2_tx", 1, 8},  {"plasma2_ty", 1, 9}};

float* wave_field(plasma_params* p, int layer, int index) {
  plasma_waves& w = layer ? p->w2 : p->w1;
  float* f[8] = {&w.s1x, &w.s2x, &w.s1y, &w.s2y, &w.p1x, &w.p2x, &w.p1y, &w.p2y};
  return f[index];
}
int32_t* period_field(plasma_params* p, int layer, int index) {
  if (layer) return index == 8 ? &p->l2_tx : &p->l2_ty;
  return index == 8 ? &p->l1_tx : &p->l1_ty;
}

void save(plasma_params* p, src_line_writer write) {
  char line[96];
  for (const wave_key& k : keys) {
    if (k.index < 8)
      std::snprintf(line, sizeof line, "%s,%f", k.key, static_cast<double>(*wave_field(p, k.layer, k.index)));
    else
      std::snprintf(line, sizeof line, "%s,%d", k.key, *period_field(p, k.layer, k.index));
    write(line);
  }
}

void load(plasma_params* p, const char* text) {
  char key[64], value[64];
  str_field0(text, key);
  // A key longer than any source keeps is no key.
  if (std::strlen(key) > 31) return;
  str_field1(text, value);
  for (const wave_key& k : keys) {
    if (std::strcmp(key, k.key) != 0) continue;
    if (k.index < 8) {
      double v = std::atof(value);
      // Keep the narrowing defined: out-of-range and non-numbers end at a finite float.
      if (!(v == v)) v = 0.0;
      if (v > FLT_MAX) v = FLT_MAX;
      if (v < -FLT_MAX) v = -FLT_MAX;
      *wave_field(p, k.layer, k.index) = static_cast<float>(v);
    } else {
      *period_field(p, k.layer, k.index) = str_atoi_clamped(value, plasma_period_min, plasma_period_max);
    }
    return;
  }
}

// Panel: two colour pickers, four period bars, sixteen wave editors and the two gen buttons, in
// the first column only (the second shows that there is no panel).
gui_window panel{};
gui_w_palette pick_from{&live.from_r, &live.from_g, &live.from_b, -1, "", 0, {}, 0, 0};
gui_w_palette pick_to{&live.to_r, &live.to_g, &live.to_b, -1, "", 0, {}, 0, 0};
constexpr int32_t pmin = plasma_period_min, pmax = plasma_period_max;
gui_w_slider bars[4] = {gen_slider("tx", pmin, pmax, &live.l1_tx, 2, 8),
                        gen_slider("ty", pmin, pmax, &live.l1_ty, 2, 8),
                        gen_slider("tx", pmin, pmax, &live.l2_tx, 2, 8),
                        gen_slider("ty", pmin, pmax, &live.l2_ty, 2, 8)};
const char* const float_labels[8] = {"#02#~169~s1x", "#02#~169~s2x", "#02#~169~s1y",
                                     "#02#~169~s2y", "#02#~169~p1x", "#02#~169~p2x",
                                     "#02#~169~p1y", "#02#~169~p2y"};
gui_w_float floats[16]{};
void gen_click(int32_t index) {
  if (index == 0) live.gen1_request = 1;
  if (index == 1) live.gen2_request = 1;
}
const gui_button_item gen_items[2] = {{0, 0, "#09#~133~gen1~134~", ""},
                                      {6, 0, "#09#~133~gen2~134~", ""}};
gui_w_buttons gen_buttons{2, gen_click, gen_items};
// Two pickers, four bars, sixteen wave editors, the gen buttons and the end row.
gui_layout_row panel_rows[2 + 4 + 16 + 1 + 1];

void build_panel(source_ctx* ctx) {
  int n = 0;
  panel_rows[n++] = {GUI_W_PALETTE, 1, 1, &pick_from};
  panel_rows[n++] = {GUI_W_PALETTE, 10, 1, &pick_to};
  const int bar_cols[4] = {1, 4, 10, 14};
  for (int i = 0; i < 4; ++i) panel_rows[n++] = {GUI_W_SLIDER, bar_cols[i], 10, &bars[i]};
  for (int i = 0; i < 16; ++i) {
    const int layer = i / 8, k = i % 8;
    const bool phase = k < 4;
    floats[i] = {float_labels[k], phase ? 0.1f : 0.001f, phase ? 6.2831855f : 1.0f,
                 phase ? 0.01f : 0.001f, wave_field(&live, layer, k), -1.0f, "", 0, 0};
    panel_rows[n++] = {GUI_W_FLOAT, layer ? 28 : 18, 1 + k, &floats[i]};
  }
  panel_rows[n++] = {GUI_W_BUTTONS, 18, 10, &gen_buttons};
  panel_rows[n] = {-1, 0, 0, nullptr};
  src_panel_answer(ctx, &panel, nullptr, "BLACK", panel_rows);
}
}  // namespace

void plasma_table_fill(uint8_t* table, const plasma_waves& w) {
  // The column terms repeat in every row: summed once, in the order of the full sum.
  static thread_local double cols[plasma_side];
  float ax = w.s1x, bx = w.s2x;
  for (int32_t x = 0; x < plasma_side; ++x) {
    cols[x] = 64.0 + 16.0 * std::sin(static_cast<double>(ax)) + 16.0 * std::sin(static_cast<double>(bx));
    ax += w.p1x;
    bx += w.p2x;
  }
  float ay = w.s1y, by = w.s2y;
  for (int32_t y = 0; y < plasma_side; ++y) {
    const double ry = 16.0 * static_cast<double>(std::sin(ay));
    const double rby = 16.0 * static_cast<double>(std::sin(by));
    uint8_t* row = table + static_cast<int64_t>(y) * plasma_side;
    for (int32_t x = 0; x < plasma_side; ++x) {
      const double v = cols[x] + ry + rby;
      // Phases run out of range only for absurd loaded steps; such elements sit at the middle.
      row[x] = v >= 0.0 && v < 129.0 ? static_cast<uint8_t>(static_cast<int32_t>(v)) : 64;
    }
    ay += w.p1y;
    by += w.p2y;
  }
}

void plasma_palette(const plasma_params& p, uint32_t* pal) {
  const int32_t from[3] = {p.from_r, p.from_g, p.from_b}, to[3] = {p.to_r, p.to_g, p.to_b};
  for (int32_t i = 0; i < 256; ++i) {
    uint32_t e = 0;
    for (int c = 0; c < 3; ++c) {
      const int64_t step = (static_cast<int64_t>(to[c]) - from[c]) * i >> 8;
      e = e << 8 | ((static_cast<uint32_t>(from[c]) + static_cast<uint32_t>(step)) & 255u);
    }
    pal[i] = e;
  }
  // Both tables at 128 everywhere under a pixel: shown as the ramp's end.
  pal[256] = pal[255];
}

void plasma_corners(const plasma_params& p, int32_t t, int32_t w, int32_t h, int32_t* x1,
                    int32_t* y1, int32_t* x2, int32_t* y2) {
  const int32_t hw = (plasma_side - w) / 2, qw = hw / 2, hh = (plasma_side - h) / 2, qh = hh / 2;
  auto angle = [t](int32_t per) {
    per = period(per);
    return static_cast<double>(static_cast<float>(t % per)) * 6.283185306 / per;
  };
  // Frames beyond the table's side wrap its coordinates.
  auto wrap = [](double v) {
    const int32_t i = static_cast<int32_t>(v) % plasma_side;
    return i < 0 ? i + plasma_side : i;
  };
  *x1 = wrap(qw * std::sin(angle(p.l1_tx)) + hw + qw);
  *y1 = wrap(qh * std::cos(angle(p.l1_ty)) + hh + qh);
  *x2 = wrap(qw * std::cos(angle(p.l2_tx)) + hw + qw);
  *y2 = wrap(qh * std::sin(angle(p.l2_ty)) + hh + qh);
}

int plasma_proc(int32_t msg, source_ctx* ctx) {
  auto* row = static_cast<plasma_params*>(ctx->params);
  switch (msg & 255) {
    case SRC_MSG_INIT: build_tables(); break;
    case SRC_MSG_RESET:
      live.to_b = live.to_g = live.to_r = 255;
      live.l1_tx = 3000;
      live.l1_ty = 4000;
      live.l2_tx = 2000;
      live.l2_ty = 5000;
      live.w1 = reset_waves[0];
      live.w2 = reset_waves[1];
      break;
    case SRC_MSG_TICK: swap_rebuilt(); break;
    case SRC_MSG_RENDER:
      if (row && ctx->frame && *ctx->frame) render(row, *ctx->frame);
      break;
    case SRC_MSG_SAVE:
      if (row && ctx->write_line) save(row, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      if (row && ctx->line) load(row, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: build_panel(ctx); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

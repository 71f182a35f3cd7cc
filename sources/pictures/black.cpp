// black: the whole frame in one colour, set by keys, the row's knobs and lines.
#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "core/input.h"
#include "core/str.h"
#include "gfx/raster.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pictures.h"

namespace {
struct black_params {
  int32_t red, green, blue;
};
black_params live;

gui_window panel1{}, panel2{};
gui_w_slider red_w = pic_bar("  r", 0, 255, &live.red, 5);
gui_w_slider green_w = pic_bar("  g", 0, 255, &live.green, 5);
gui_w_slider blue_w = pic_bar("  b", 0, 255, &live.blue, 5);
const gui_layout_row layout[] = {{GUI_W_SLIDER, 1, 0, &red_w},
                                 {GUI_W_SLIDER, 7, 0, &green_w},
                                 {GUI_W_SLIDER, 13, 0, &blue_w},
                                 {-1, 0, 0, nullptr}};

int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The keys form a block: one row of five levels per channel.
void input(black_params* p, const input_record* in, int32_t row) {
  if (in->kind == 2 && !in->ctrl) {
    static const char rows[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
    static const int32_t levels[5] = {0, 64, 128, 192, 255};
    int32_t* channel[3] = {&p->red, &p->green, &p->blue};
    for (int c = 0; c < 3; ++c)
      if (const char* k = std::strchr(rows[c], in->key); k && in->key)
        *channel[c] = levels[k - rows[c]];
    return;
  }
  if (in->kind == 4 && row >= 0 && row < 4) {
    int32_t* channel[3] = {&p->red, &p->green, &p->blue};
    const int32_t scale = in->left_ctrl ? 16 : 8;
    for (int k = 0; k < 3; ++k)
      if (in->knob_changed[row][k]) *channel[k] += in->knob_delta[row][k] * scale;
  }
}

void render(black_params* p, uint32_t* frame) {
  p->red = clamp255(p->red);
  p->green = clamp255(p->green);
  p->blue = clamp255(p->blue);
  const uint32_t colour = uint32_t(p->red) << 16 | uint32_t(p->green) << 8 | uint32_t(p->blue);
  const int64_t n = int64_t{screen_width} * screen_height;
  if (colour == 0) {
    std::memset(frame, 0, size_t(n) * 4);
    return;
  }
  for (int64_t i = 0; i < n; ++i) frame[i] = colour;
}

void save(const black_params* p, src_line_writer write) {
  if (!write) return;
  char line[40];
  std::snprintf(line, sizeof line, "red_level,%d", p->red);
  write(line);
  std::snprintf(line, sizeof line, "green_level,%d", p->green);
  write(line);
  std::snprintf(line, sizeof line, "blue_level,%d", p->blue);
  write(line);
}

void load(black_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  const int32_t v = str_atoi_clamped(value, 0, 255);
  if (!std::strcmp(key, "red_level") || !std::strcmp(key, "red")) p->red = v;
  else if (!std::strcmp(key, "green_level") || !std::strcmp(key, "green")) p->green = v;
  else if (!std::strcmp(key, "blue_level") || !std::strcmp(key, "blue")) p->blue = v;
}
}  // namespace

int black_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<black_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: live = black_params{}; break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel1, &panel2, "BLACK", layout); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

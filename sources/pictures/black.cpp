// black: the whole frame in one colour, set by keys, the row's knobs and lines.
#include <cstring>

#include "core/mem.h"
#include "core/input.h"
#include "gfx/raster.h"
#include "gui/gui_window.h"
#include "sources/pictures/colour_levels.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pictures.h"

namespace {
// Keep the three together and in this order: the colour_levels functions are given only the
// address of red to handle the whole colour.
struct black_params {
  int32_t red, green, blue;
};
black_params live;

gui_window panel1{}, panel2{};
// The sliders are tied to the live block, so they do not follow a block passed in through
// ctx->params.
gui_w_slider red_w = pic_bar("  r", 0, 255, &live.red, 5);
gui_w_slider green_w = pic_bar("  g", 0, 255, &live.green, 5);
gui_w_slider blue_w = pic_bar("  b", 0, 255, &live.blue, 5);
const gui_layout_row layout[] = {{GUI_W_SLIDER, 1, 0, &red_w},
                                 {GUI_W_SLIDER, 7, 0, &green_w},
                                 {GUI_W_SLIDER, 13, 0, &blue_w},
                                 {-1, 0, 0, nullptr}};

int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

void input(black_params* p, const input_record* in, int32_t row) { colour_levels_input(&p->red, in, row); }

void render(black_params* p, uint32_t* frame) {
  // The limited values are written back, so the block itself is in range after a render (300
  // becomes 255, -5 becomes 0). Without this, a level would spill into its neighbour's bits below;
  // 255, 128, 0 packs to 0xFF8000.
  p->red = clamp255(p->red);
  p->green = clamp255(p->green);
  p->blue = clamp255(p->blue);
  const uint32_t colour = uint32_t(p->red) << 16 | uint32_t(p->green) << 8 | uint32_t(p->blue);
  const int64_t n = int64_t{screen_width} * screen_height;
  // memset repeats a single byte, which suits the all-zero pixel; other colours are stored pixel
  // by pixel.
  if (colour == 0) {
    std::memset(frame, 0, size_t(n) * 4);
    return;
  }
  for (int64_t i = 0; i < n; ++i) frame[i] = colour;
}

void save(const black_params* p, src_line_writer write) { colour_levels_save(&p->red, write); }
void load(black_params* p, const char* text) { colour_levels_load(&p->red, text); }
}  // namespace

int black_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<black_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    // All levels zero is black; only the live block is reset, not one given in ctx->params.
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
  // Filled in after every message, handled or not, and it names the live block even when p points
  // elsewhere.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

/*
 * Scrolls six stacked pictures to the left at different speeds and draws them with a pan offset.
 * Each tick advances the positions in a state block, and rendering only reads that block and the
 * pictures loaded at init. Pictures and stars are shared by every block, while reset and the
 * panel's pad write to the one live block. Ticks, key input and loaded lines act on the block
 * passed in the context.
 */
#include "sources/generative/sarvelo.h"

#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/picture.h"
#include "gfx/random.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"

namespace {
struct layer_spec {
  const char* file;
  double speed;  // pixels per ms to the left
  int32_t step;  // tile step
  int32_t base_y;
};
// Array order is drawing order, so later entries cover earlier ones. The same index selects a
// layer's picture, x, drift and base_y.
const layer_spec layers[sarvelo_layer_count] = {
    {"sarvelo/00-obloha.tga", 0.015, 1900, 0},   {"sarvelo/01-stars.tga", 0.0005, 1900, 0},
    {"sarvelo/02-mesiac.tga", 0.005, 1900, 0},   {"sarvelo/03-hory.tga", 0.025, 1900, -420},
    {"sarvelo/04-dedina.tga", 0.05, 1900, -440}, {"sarvelo/05-skala.tga", 0.075, 2300, -400}};

sarvelo_block live{};
image pictures[sarvelo_layer_count]{};
sarvelo_star stars[sarvelo_star_count]{};

// Small frames have no room for the star margins: the range never drops below one pixel.
void fill_stars() {
  // The modulus drops twice the offset added below, 64 against 32 and 32 against 16, which leaves
  // equal margins on opposite sides.
  const int32_t wx = std::max(screen_width - 64, 1), wy = std::max(screen_height - 32, 1);
  for (sarvelo_star& s : stars) {
    s.x = gfx_rand() % wx + 32;
    s.y = gfx_rand() % wy + 16;
    s.kind = gfx_rand() % 5;
  }
}

void reset(sarvelo_block* b) {
  std::memset(b, 0, sizeof *b);
  // Mode 3 in the tick measures its age from this moment, so its rate restarts with each reset.
  b->start_ms = eng_time_ms;
  for (int i = 0; i < sarvelo_layer_count; ++i) b->base_y[i] = layers[i].base_y;
  b->slide[0] = 5300.0f;
  b->slide[1] = 7330.0f;
  b->slide[2] = 9360.0f;
  b->hold[0] = b->hold[1] = b->hold[2] = 2000;
  b->fx_level = 96.0f;
}

// Accepts just the "fx" key. Mode 1 also restarts the level at 0 so the tick can ramp it up, and
// the shared star table is redrawn for all blocks.
void load(sarvelo_block* b, const char* text) {
  char key[64], value[32];
  str_field0(text, key);
  if (std::strlen(key) > 31 || std::strcmp(key, "fx") != 0) return;
  str_field1(text, value);
  b->fx_mode = str_atoi_clamped(value, 0, 10);
  if (b->fx_mode == 1) b->fx_level = 0.0f;
  fill_stars();
}

// Keys 0x31 to 0x34 select modes 0 to 3, so 0x33 gives 2. The level is left alone, so mode 1
// chosen here continues from the current level, unlike in load.
void input(sarvelo_block* b, const input_record* in) {
  if (in->kind != 2 || in->right_ctrl || in->right_alt) return;
  if (in->key >= 0x31 && in->key <= 0x34) b->fx_mode = in->key - 0x31;
}

gui_window panel{};
gui_w_xypad pad{65, 65, 0, 640, 0, 360, 0, 0, &live.view_x, &live.view_y, 0, 0, "", nullptr, 0, {}};
const gui_layout_row panel_rows[] = {{GUI_W_XYPAD, 1, 0, &pad}, {-1, 0, 0, nullptr}};
}  // namespace

const image* sarvelo_layer(int32_t i) { return i >= 0 && i < sarvelo_layer_count ? &pictures[i] : nullptr; }
const sarvelo_star* sarvelo_stars() { return stars; }

void sarvelo_tick(sarvelo_block* b, int32_t dt) {
  for (int i = 0; i < sarvelo_layer_count; ++i) {
    b->x[i] = static_cast<float>(b->x[i] - dt * layers[i].speed);
    // One step back puts the next copy exactly where the first one was, so no jump shows. At step
    // 1900, -1901.5 becomes -1.5. A single addition suffices while a tick moves less than one
    // step.
    if (b->x[i] < static_cast<float>(-layers[i].step)) b->x[i] += static_cast<float>(layers[i].step);
  }
  b->drift[0] = std::max(static_cast<float>(b->drift[0] - dt * 0.002), -400.0f);
  b->drift[2] = static_cast<float>(b->drift[2] - dt * 0.002);
  b->drift[5] = std::max(static_cast<float>(b->drift[5] - dt * 0.001), -40.0f);
  for (int k = 0; k < 3; ++k) {
    b->slide[k] = static_cast<float>(b->slide[k] - dt * 0.4);
    // Once a slide reaches 200 it is pinned there until its hold of 2000 ms has run out, then it
    // moves on left.
    if (b->slide[k] <= 200.0f) {
      b->hold[k] -= dt;
      if (b->hold[k] > 0) b->slide[k] = 200.0f;
    }
  }
  // From 0, mode 1 needs 6400 ms to reach 96; from 96, mode 2 needs about 2133 ms to reach 0.
  // Modes outside 1 to 3 leave the level unchanged.
  if (b->fx_mode == 1) {
    b->fx_level = std::min(static_cast<float>(b->fx_level + dt * 0.015), 96.0f);
  } else if (b->fx_mode == 2) {
    b->fx_level = std::max(static_cast<float>(b->fx_level - dt * 0.045), 0.0f);
  } else if (b->fx_mode == 3) {
    // The rate grows with age: 0.002 per ms at the start, 0.009 after 22000 ms. Converting to
    // double first keeps the time subtraction out of 32-bit integer range limits.
    double v = b->fx_level + dt * (0.002 + (static_cast<double>(eng_time_ms) - b->start_ms) * 0.007 / 22000);
    if (v > 96.0) v -= 96.0;
    b->fx_level = static_cast<float>(v);
  }
}

void sarvelo_render(const sarvelo_block* b, uint32_t* frame) {
  for (int i = 0; i < sarvelo_layer_count; ++i) {
    const image& pic = pictures[i];
    if (!pic.pixels) continue;
    const int32_t x = static_cast<int32_t>(b->x[i]), d = static_cast<int32_t>(b->drift[i]);
    // As x runs from 0 down to -step, the first copy slides out on the left and the next two fill
    // in behind it, also when view_x shifts everything further left.
    for (int k = 0; k < 3; ++k)
      gfx_blit(frame, x + k * layers[i].step - b->view_x, b->base_y[i] + d - b->view_y, pic.width,
               pic.height, &pic, 0, 0, 1, 0, 255);
  }
}

int sarvelo_proc(int32_t msg, source_ctx* ctx) {
  auto* row = static_cast<sarvelo_block*>(ctx->params);
  switch (msg & 255) {
    case SRC_MSG_INIT:
      for (int i = 0; i < sarvelo_layer_count; ++i) {
        // Freeing and emptying each picture first lets init run again without keeping the old
        // pixels.
        img_free(&pictures[i]);
        pictures[i] = image{};
        img_load32(layers[i].file, &pictures[i]);
      }
      fill_stars();
      break;
    case SRC_MSG_RESET: reset(&live); break;
    case SRC_MSG_TICK:
      if (row) sarvelo_tick(row, ctx->time_step);
      break;
    case SRC_MSG_INPUT:
      if (row && ctx->input) input(row, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (row && ctx->frame && *ctx->frame) sarvelo_render(row, *ctx->frame);
      break;
    case SRC_MSG_LOAD_LINE:
      if (row && ctx->line) load(row, ctx->line);
      break;
    // One panel: the pad pans the row of the first column; the second shows that there is none.
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel, nullptr, "BLACK", panel_rows); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

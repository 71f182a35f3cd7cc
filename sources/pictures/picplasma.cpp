// picplasma: every output row copied from a picture with a swinging start column, each pixel's
// blue byte deciding how far the copy jumps ahead before the next.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/mem.h"
#include "core/input.h"
#include "core/str.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/picplasma_kernels.h"
#include "sources/pictures/pictures.h"

namespace {
constexpr const char* kGroup = "picplasma";

struct picplasma_params {
  int32_t pic;
  int32_t spare0;
  // These eight must stay together and in this order: value_of counts on from v1 to reach the
  // others.
  int32_t v1, v2, v3, v4, v5, v6, v7, v8;
  int32_t spare[4];
};
static_assert(sizeof(picplasma_params) == 56);
picplasma_params live;
source_picture_list pool;

void defaults() {
  live = picplasma_params{};
  // With an empty pool there is no picture 0 to start on, so a negative number, outside the list,
  // is taken.
  live.pic = pool.count == 0 ? -2 : 0;
  live.spare0 = -1;
  live.v1 = 5000;
  live.v2 = 1024;
  live.v3 = 4;
  live.v4 = 3000;
  live.v5 = 4000;
  live.v6 = 16;
  live.v7 = 24;
  live.v8 = 1024;
}

// sin(2 pi (t mod P) / P) for a period that a loaded line may have set to 0: it acts as 1.
double wave(int64_t t, int32_t period) {
  const int64_t P = period < 1 ? 1 : period;
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(t % P)) / P);
}

// The motion comes from the clock alone and nothing is carried from frame to frame, so this source
// needs no tick. Without a picture of kind 2 the frame stays as it was.
void render(const picplasma_params* p, int32_t row, uint32_t* frame) {
  image pic{};
  if (!pic_fetch(&pool, row, p->pic, &pic) || pic.kind != 2) return;
  const int64_t W = pic.width, H = pic.height, total = W * H;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(pic.pixels);
  const int32_t t = eng_time_ms;
  const double a = p->v2 / 2.0;
  // Swings between 0 and v2: at 1024 it is 512 when the wave crosses zero and at most 1024. It may
  // exceed the picture's width, and the walk then begins in a later picture row.
  const int64_t x0 = static_cast<int64_t>(a + a * wave(t, p->v1));
  const double b = p->v7 / 2.0;
  const double swing = wave(t, p->v5);
  // Rows go to the walk in groups; each row takes a table of its depth, shared within the
  // group and kept for the next one (neighbouring rows often share the depth).
  constexpr int32_t R = picplasma_lanes;
  int32_t tables[R][256];
  int64_t table_d[R];
  for (int64_t& d : table_d) d = -1;
  for (int32_t y0 = 0; y0 < screen_height; y0 += R) {
    const int32_t rows = screen_height - y0 < R ? screen_height - y0 : R;
    int64_t start[R];
    const int32_t* jump[R];
    bool used[R] = {};
    int64_t max_d = 0;
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t y = y0 + r;
      const double c = (static_cast<double>(p->v6) * y) / 2.0;
      // A time shift that grows down the frame and itself swings: with v6 = 16, row 100 lags by 0
      // to 1600 ms. This bends the depths into waves instead of moving all rows alike.
      const int64_t u = static_cast<int64_t>(c + c * swing);
      const int64_t w = static_cast<int64_t>(b + b * wave(int64_t{t} - u, p->v4));
      // A 64-bit product, and never below 0: the walk only goes forward.
      int64_t d = int64_t{p->v3} + ((int64_t{p->v8} * w) >> 10);
      if (d < 0) d = 0;
      max_d = d > max_d ? d : max_d;
      // Looks for a table already built for this depth. The -1 set at the start matches none, as d
      // is never below 0.
      int32_t s = 0;
      while (s < R && table_d[s] != d) ++s;
      if (s == R) {
        s = 0;
        while (used[s]) ++s;
        for (int32_t k = 0; k < 128; ++k) {
          // The jump rises over blue 0 to 127 and falls again over 128 to 255, so 127 and 128 both
          // jump furthest and the ends not at all. For d = 28, blue 64 gives 64 * 28 / 127 = 14.
          tables[s][k] = static_cast<int32_t>(k * d / 127);
          tables[s][128 + k] = static_cast<int32_t>((127 - k) * d / 127);
        }
        table_d[s] = d;
      }
      used[s] = true;
      jump[r] = tables[s];
      // Frame rows below the picture's foot start again from its top: row 500 of a picture 400
      // high starts in row 100.
      start[r] = (y % H) * W + x0;
    }
    // A table's largest entry is its depth.
    picplasma_rows(frame + int64_t{y0} * screen_width, screen_width, src, total, start, jump, max_d,
                   rows, screen_width);
  }
}

void input(picplasma_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  if (in->key == 'Q') p->pic = pic_step_down(p->pic, pool.count);
  if (in->key == 'W') p->pic = pic_step_up(p->pic, pool.count);
}

int32_t* value_of(picplasma_params* p, int i) { return &p->v1 + i; }

void save(picplasma_params* p, src_line_writer write) {
  if (!write) return;
  pic_index_save(&pool, p->pic, "pic", write);
  char line[40];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(line, sizeof line, "v%d,%d", i + 1, *value_of(p, i));
    write(line);
  }
}

void load(picplasma_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic")) {
    pic_index_load(&pool, value, -4, &p->pic, "Picplasma: image %s not found");
    return;
  }
  // The third character must end the key, so that v10 is not taken for v1.
  if (key[0] == 'v' && key[1] >= '1' && key[1] <= '8' && key[2] == 0)
    *value_of(p, key[1] - '1') = str_atoi_clamped(value, 0, 100000);
}

gui_window panel1{}, panel2{};
gui_w_slider sliders[8] = {
    pic_bar("shtt", 1, 10000, &live.v1), pic_bar("shta", 1, 2048, &live.v2),
    pic_bar("add", 0, 64, &live.v3),     pic_bar("sint", 1, 10000, &live.v4),
    pic_bar("snt2", 1, 10000, &live.v5), pic_bar("tmam", 0, 64, &live.v6),
    pic_bar("tam2", 0, 64, &live.v7),    pic_bar("smul", 0, 1024, &live.v8)};
void step_button(int32_t i) {
  // The buttons change the live block, while the keys in input change the block of the row they
  // were sent to.
  live.pic = i == 0 ? pic_step_down(live.pic, pool.count) : pic_step_up(live.pic, pool.count);
}
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
gui_w_buttons step_w{2, step_button, step_items};
gui_w_number pic_w{"", -4, 0, &live.pic, -1, "^HELP^", -1};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},  {GUI_W_SLIDER, 6, 0, &sliders[1]},
    {GUI_W_SLIDER, 11, 0, &sliders[2]}, {GUI_W_SLIDER, 16, 0, &sliders[3]},
    {GUI_W_SLIDER, 21, 0, &sliders[4]}, {GUI_W_SLIDER, 26, 0, &sliders[5]},
    {GUI_W_SLIDER, 31, 0, &sliders[6]}, {GUI_W_SLIDER, 36, 0, &sliders[7]},
    {GUI_W_BUTTONS, 20, 10, &step_w},   {GUI_W_NUMBER, 20, 11, &pic_w},
    {-1, 0, 0, nullptr}};
}  // namespace

int picplasma_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<picplasma_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    // The pool is left alone; only the values go back, with the picture number depending on what
    // the pool holds now.
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      pic_w.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "PICPLASMA", layout);
      break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void picplasma_pool_release() { pic_list_release(&pool); }

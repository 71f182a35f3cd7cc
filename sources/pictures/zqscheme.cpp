// zq-schm: one picture rolled, windowed, cropped or cut into pulsing tiles, by display type.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blitters.h"
#include "gfx/pe_kernels.h"
#include "gfx/raster.h"
#include "gfx/scale.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
constexpr const char* kGroup = "zqscheme";

// Fields take 73 bytes and padding makes 76; zqscheme_proc casts the caller's block to this type
// and reports this size, so the layout must hold. The use of v depends on type: v[1] is a divisor,
// a period or a column count.
struct zqschm_params {
  int32_t scheme, start_ms, off_x, off_y, type;
  int32_t v[9];
  int32_t win_x, win_y, win_w, win_h;
  uint8_t keep_bg;
};
static_assert(sizeof(zqschm_params) == 76);
zqschm_params live;
source_picture_list pool;

void defaults() {
  live.scheme = 0;
  live.start_ms = eng_time_ms;
  live.type = 0;
  const int32_t v[9] = {10, 10, 0, 640, 640, 1000, 2000, 1000, 2000};
  std::memcpy(live.v, v, sizeof v);
  live.win_x = live.win_y = 0;
  live.win_w = live.win_h = 1;
  live.keep_bg = 1;
}

double half(int64_t v) { return static_cast<double>(v / 2); }
// A period a loaded line set to 0 acts as 1: the wave stands still.
double wave(int32_t period) {
  const int64_t P = period < 1 ? 1 : period;
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(eng_time_ms % P)) / P);
}
int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void picture_size(const zqschm_params* p, int64_t* W, int64_t* H) {
  if (p->scheme >= 0 && p->scheme < pool.count) {
    *W = pool.items[p->scheme]->width;
    *H = pool.items[p->scheme]->height;
  } else {
    *W = screen_width;
    *H = screen_height;
  }
}

// Works out offsets and window from the clock; render only reads them. With no pictures, or one
// with an empty side, the block stays as it was. Types without a case only get their window
// bounded at the end.
void tick(zqschm_params* p) {
  if (pool.count == 0) return;
  const int64_t SW = screen_width, SH = screen_height;
  int64_t W, H;
  picture_size(p, &W, &H);
  if (W < 1 || H < 1) return;
  const int32_t* v = p->v;
  switch (p->type) {
    case 0: {
      // Multiplied as unsigned so that a long run wraps instead of overflowing, then read back as
      // signed, so the step can turn negative.
      const uint32_t product = uint32_t(eng_time_ms - p->start_ms) * uint32_t(v[0]);
      // With 100 ms gone and the default v, 100 * 10 / 10 gives 100 rows, added to the off_x of
      // the tick before. The waves then add 0 to v[3] and 0 to v[4] rows.
      const int64_t L = int64_t{static_cast<int32_t>(product)} / (v[1] < 1 ? 1 : v[1]) + p->off_x - v[2];
      const double s = half(v[3]) + half(v[3]) * wave(v[5]) + half(v[4]) + half(v[4]) * wave(v[6]) +
                       static_cast<double>(L);
      const int64_t si = std::isfinite(s) ? static_cast<int64_t>(s) : 0;
      // A remainder keeps the dividend's sign, so H is added before the second one: with H 1080,
      // -5 becomes 1075 and 5 stays 5. render needs off_x in 0 .. H - 1 to join its two copies.
      p->off_x = static_cast<int32_t>(((si % H) + H) % H);
      break;
    }
    case 1: {
      const int64_t WW = static_cast<int64_t>(SW + half(v[3]) + half(v[3]) * wave(v[5]) + half(v[4]) +
                                              half(v[4]) * wave(v[6]));
      // The height follows the width in the screen's proportions: on 1920 x 1080 a v[3] of 640
      // gives 360, halved to 180, so this wave adds 0 to 360 rows.
      const double g4 = static_cast<double>((int64_t{v[3]} * SH / SW) / 2);
      const double g5 = static_cast<double>((int64_t{v[4]} * SH / 900) / 2);
      const int64_t WH = static_cast<int64_t>(SH + g4 + g4 * wave(v[5]) + g5 + g5 * wave(v[6]));
      // Written back into the block, so a later save holds 1000 as well; wave would take 0 as a
      // standstill.
      if (p->v[8] == 0) p->v[8] = 1000;
      const double S = wave(v[7]) + wave(v[8]);
      // S runs from -2 to 2, so S * qx + 2 * qx runs from 0 to 4 * qx, about the whole spare
      // width. With W 2560 and WW 1920, qx is 160 and the corner moves over 0 .. 640. A window
      // wider than the picture makes qx negative, and the clamp then holds the corner at 0.
      const double qx = static_cast<double>(((W - WW) >> 1) / 2);
      const double qy = static_cast<double>(((H - WH) >> 1) / 2);
      // The window stays inside the picture: its size first, then its corner.
      p->win_w = static_cast<int32_t>(clamp64(WW, 1, W));
      p->win_h = static_cast<int32_t>(clamp64(WH, 1, H));
      p->win_x = static_cast<int32_t>(clamp64(static_cast<int64_t>(S * qx + 2 * qx), 0, W - p->win_w));
      p->win_y = static_cast<int32_t>(clamp64(static_cast<int64_t>(S * qy + 2 * qy), 0, H - p->win_h));
      return;
    }
    case 3:
    case 5: {
      // The left edge moves over 0 .. W / 2 and the width gives up twice that, so the crop stays
      // centred. With W 1920, a wave of -1 shows all columns, 0 the middle 960, and 1 leaves a
      // width of 0, which draw_window raises to 1.
      const double a = static_cast<double>((W >> 1) / 2);
      p->off_x = static_cast<int32_t>(a + a * wave(v[1]));
      if (p->type == 3) {
        p->off_y = static_cast<int32_t>((H - SH) >> 1);
        p->win_w = static_cast<int32_t>(W - 2 * int64_t{p->off_x});
        p->win_h = static_cast<int32_t>(SH);
        break;
      }
      const double b = static_cast<double>((H >> 1) / 2);
      p->off_y = static_cast<int32_t>(b + b * wave(v[3]));
      p->win_w = static_cast<int32_t>(W - 2 * int64_t{p->off_x});
      p->win_h = static_cast<int32_t>(H - 2 * int64_t{p->off_y});
      break;
    }
    case 4: {
      p->off_x = static_cast<int32_t>((W - SW) >> 1);
      const double b = static_cast<double>((H >> 1) / 2);
      p->off_y = static_cast<int32_t>(b + b * wave(v[3]));
      p->win_w = static_cast<int32_t>(SW);
      p->win_h = static_cast<int32_t>(H - 2 * int64_t{p->off_y});
      break;
    }
    default: break;
  }
  // A size of 0 passes through unchanged here, so the drawing side has to bound it again.
  p->win_h = p->win_h > H ? static_cast<int32_t>(H) : p->win_h < 0 ? 1 : p->win_h;
  p->win_w = p->win_w > W ? static_cast<int32_t>(W) : p->win_w < 0 ? 1 : p->win_w;
}

// The window scaled to the whole frame, bounded to the picture it is drawn from.
void draw_window(uint32_t* frame, const image& pic, int64_t x, int64_t y, int64_t w, int64_t h) {
  const int64_t W = pic.width, H = pic.height;
  // Bounded again because the block may hold a window measured on another picture or on the
  // screen. Size comes first: only with w no greater than W is W - w a usable upper limit for x.
  w = clamp64(w, 1, W);
  h = clamp64(h, 1, H);
  x = clamp64(x, 0, W - w);
  y = clamp64(y, 0, H - h);
  const uint32_t* src = reinterpret_cast<const uint32_t*>(pic.pixels) + y * W + x;
  img_scale_bilinear_opaque(frame, screen_width, screen_height, src, static_cast<int32_t>(w),
                            static_cast<int32_t>(h), static_cast<int32_t>(W));
}

// Here v[0] is the largest tile scale, with 256 as full size, v[1] and v[2] are the grid, v[5] is
// the period and v[6] the phase step. Picture and screen are divided by the same grid, so each
// tile shows its own part.
void draw_tiles(const zqschm_params* p, int32_t row, uint32_t* frame, const image& pic) {
  const int64_t columns = p->v[1], rows = p->v[2];
  if (columns < 1 || rows < 1) return;
  uint32_t* work = row >= 0 && row < 4 ? pe_work_frame(row) : nullptr;
  if (!work) return;
  const int64_t SW = screen_width, SH = screen_height, W = pic.width, H = pic.height;
  const int64_t cw = W / columns, ch = H / rows;
  if (cw < 1 || ch < 1) return;
  const int64_t P = p->v[5] < 1 ? 1 : p->v[5];
  const int64_t cell_w = SW / columns, cell_h = SH / rows;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(pic.pixels);
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < columns; ++c) {
      // The product is 0 along the first row and the first column, so those tiles pulse together.
      // Elsewhere it shifts the phase twice: as time inside the cycle and again as radians.
      const int64_t ph = c * r * p->v[6];
      const float F = static_cast<float>(eng_time_ms % P + ph);
      const double phi = F * 6.283185306 / P + static_cast<double>(ph);
      // k runs over 0 .. v[0] in 256ths. With v[0] 256 and a cell 480 wide, a sine of 0 gives k
      // 128 and a tile 241 wide, 1 gives 481, and -1 still leaves 1.
      const int64_t k = static_cast<int64_t>(half(p->v[0]) + half(p->v[0]) * std::sin(phi));
      // A tile never outgrows the work frame it is scaled into.
      const int64_t tw = clamp64((cell_w * k >> 8) + 1, 1, SW);
      const int64_t th = clamp64((cell_h * k >> 8) + 1, 1, SH);
      img_scale_bilinear_opaque(work, static_cast<int32_t>(tw), static_cast<int32_t>(th),
                                src + r * ch * W + c * cw, static_cast<int32_t>(cw),
                                static_cast<int32_t>(ch), static_cast<int32_t>(W));
      // The tile borrows the work frame's pixels, which the next tile overwrites, so it has to be
      // blitted within this pass.
      image tile{};
      tile.kind = 2;
      tile.width = static_cast<int32_t>(tw);
      tile.height = static_cast<int32_t>(th);
      tile.pixels = reinterpret_cast<uint8_t*>(work);
      gfx_blit_copy(frame, static_cast<int32_t>(cell_w * c + cell_w / 2 - (tw >> 1)),
                    static_cast<int32_t>(cell_h * r + cell_h / 2 - (th >> 1)), -1, -1, &tile, 0, 0);
    }
}

void render(const zqschm_params* p, int32_t row, uint32_t* frame) {
  image pic{};
  if (!pic_fetch(&pool, row, p->scheme, &pic) || pic.kind != 2) {
    gfx_clear(frame);
    return;
  }
  const int64_t H = pic.height;
  switch (p->type) {
    case 0:
      // off_x serves as a row offset. With H 1080 and off_x 300, the first copy ends at row 779
      // and the second starts at row 780, which closes the loop.
      gfx_blit_copy(frame, 0, -p->off_x, -1, -1, &pic, 0, 0);
      gfx_blit_copy(frame, 0, static_cast<int32_t>(H - p->off_x), -1, -1, &pic, 0, 0);
      break;
    case 1: draw_window(frame, pic, p->win_x, p->win_y, p->win_w, p->win_h); break;
    case 3: draw_window(frame, pic, p->off_x, 0, p->win_w, p->win_h); break;
    case 4: draw_window(frame, pic, 0, p->off_y, p->win_w, p->win_h); break;
    case 5: draw_window(frame, pic, p->off_x, p->off_y, p->win_w, p->win_h); break;
    case 6: draw_tiles(p, row, frame, pic); break;
    default: break;
  }
}

void input(zqschm_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  switch (in->key) {
    case 'Q': p->scheme = pic_step_down(p->scheme, pool.count); break;
    case 'W': p->scheme = pic_step_up(p->scheme, pool.count); break;
    // The keys change the type alone, without the tile grid and clock restart of
    // zqscheme_type_step.
    case 'Z': p->type = p->type - 1 < 0 ? 6 : p->type - 1; break;
    case 'X': p->type = (p->type + 1) % 7; break;
    default: break;
  }
}

void save(const zqschm_params* p, src_line_writer write) {
  if (!write) return;
  char line[40];
  for (int i = 0; i < 9; ++i) {
    std::snprintf(line, sizeof line, "v%d,%d", i + 1, p->v[i]);
    write(line);
  }
  pic_index_save(&pool, p->scheme, "scheme", write);
  std::snprintf(line, sizeof line, "type,%d", p->type);
  write(line);
  std::snprintf(line, sizeof line, "keep_bg,%d", p->keep_bg);
  write(line);
}

// The line v4,640 sets v[3], and the test of the third character turns v10 away. Numbers are
// clamped, but a type above 6 is kept and then matches no case in tick or render.
void load(zqschm_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "scheme"))
    pic_index_load(&pool, value, -4, &p->scheme, "ZQ-Scheme: image %s not found");
  else if (!std::strcmp(key, "type"))
    p->type = str_atoi_clamped(value, 0, 100000);
  else if (!std::strcmp(key, "keep_bg"))
    p->keep_bg = static_cast<uint8_t>(str_atoi_clamped(value, 0, 1));
  else if (key[0] == 'v' && key[1] >= '1' && key[1] <= '9' && key[2] == 0)
    p->v[key[1] - '1'] = str_atoi_clamped(value, 0, 100000);
}

gui_window panel1{}, panel2{};
// The widgets point into live, so the panel edits that block and not one passed in ctx->params.
gui_w_slider sliders[9] = {
    pic_bar("spd", 1, 512, &live.v[0]),     pic_bar("divs", 1, 4096, &live.v[1]),
    pic_bar("subs", 0, 128, &live.v[2]),    pic_bar("amp1", 1, 1024, &live.v[3]),
    pic_bar("amp2", 1, 1024, &live.v[4]),   pic_bar("tim1", 1, 10000, &live.v[5]),
    pic_bar("tim2", 1, 10000, &live.v[6]),  pic_bar("tim3", 1, 10000, &live.v[7]),
    pic_bar("tim4", 1, 10000, &live.v[8])};
gui_w_toggle keep_w = PIC_TOGGLE(&live.keep_bg, "keep bg");
// With an empty pool a step back gives -1, while a step forward is skipped because a remainder by
// 0 is undefined.
void pic_step(int32_t i) {
  if (i == 0) live.scheme = live.scheme - 1 < 0 ? pool.count - 1 : live.scheme - 1;
  else if (pool.count > 0) live.scheme = (live.scheme + 1) % pool.count;
}
}  // namespace

// The type buttons: a step into type 6 sets a 4 x 3 grid of full-size tiles; the clock restarts.
void zqscheme_type_step(int32_t i) {
  live.type = i == 0 ? (live.type - 1 < 0 ? 6 : live.type - 1) : (live.type + 1) % 7;
  if (live.type == 6) {
    live.v[0] = 256;
    live.v[1] = 4;
    live.v[2] = 3;
  }
  // Ticking at once fits offsets and window to the new type before the next frame. This tick still
  // counts from the old start_ms, later ones from now.
  tick(&live);
  live.start_ms = eng_time_ms;
}

namespace {
const gui_button_item pic_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
gui_w_buttons pic_w{2, pic_step, pic_items};
gui_w_number scheme_w{"", -4, 0, &live.scheme, -1, "^HELP^", -1};
const gui_button_item type_items[2] = {{0, 0, "fx--", ""}, {5, 0, "fx++", ""}};
gui_w_buttons type_w{2, zqscheme_type_step, type_items};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},  {GUI_W_SLIDER, 6, 0, &sliders[1]},
    {GUI_W_SLIDER, 11, 0, &sliders[2]}, {GUI_W_SLIDER, 16, 0, &sliders[3]},
    {GUI_W_SLIDER, 21, 0, &sliders[4]}, {GUI_W_SLIDER, 26, 0, &sliders[5]},
    {GUI_W_SLIDER, 31, 0, &sliders[6]}, {GUI_W_SLIDER, 36, 0, &sliders[7]},
    {GUI_W_SLIDER, 41, 0, &sliders[8]}, {GUI_W_TOGGLE, 1, 10, &keep_w},
    {GUI_W_BUTTONS, 20, 10, &pic_w},    {GUI_W_NUMBER, 30, 10, &scheme_w},
    {GUI_W_BUTTONS, 20, 12, &type_w},   {-1, 0, 0, nullptr}};
}  // namespace

int zqscheme_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<zqschm_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_TICK: tick(p); break;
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
      // Set at each panel build, because the picture count is not yet known when scheme_w is
      // constructed.
      scheme_w.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "BLACK", layout);
      break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void zqscheme_pool_release() { pic_list_release(&pool); }

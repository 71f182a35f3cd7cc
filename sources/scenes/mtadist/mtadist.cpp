/*
 * Turns a picture into a moving column pattern whose shape follows time and the sound spectrum.
 * The message handler loads the list file on the init message, and the later pool message gathers
 * the usable pictures into a table that drawing, key steps, saving and loading share by index. For
 * each frame, render works out a source column, a start row and a row step per screen column, then
 * hands these tables to the pixel loop. Keys, rendering and parameter lines work on the block
 * passed in the context, or on the live block if there is none; the panel and the reset act on the
 * live block.
 */
#include "sources/scenes/mtadist/mtadist.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/imgcache.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "mixer/xfade/xfade.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/scenes/mtadist/mtadist_kernels.h"

mtadist_params mtadist_live;

namespace {
constexpr const char* kGroup = "mtadist";
constexpr int32_t kPictures = 128;
// Size of the column tables render keeps on the stack; a wider screen is only cleared.
constexpr int32_t kColumns = 4096;

// The pictures its own list file brought in (they join the image cache under "mtadist") and
// the pictures it shows, the cache's 32-bit ones of that group at least screen size.
source_picture_list loaded;
image* pictures[kPictures];
int32_t picture_count = 0;

const pic_list_file kListFile{"mtadist", nullptr, "mtadist error access %s", "mtadist error load %s", 0, 0, 1};

void defaults() {
  mtadist_live = mtadist_params{10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5, 0};
}

// Appends to the table, so picture_count must be 0 beforehand, as mtadist_pool_release leaves it.
// Pictures beyond the first 128 that qualify are ignored.
void collect() {
  const int32_t n = imgcache_count_group(kGroup);
  for (int32_t i = 0; i < n && picture_count < kPictures; ++i) {
    image* img = imgcache_get_in_group(i, kGroup);
    if (img && img->kind == 2 && img->pixels && img->width >= screen_width && img->height >= screen_height)
      pictures[picture_count++] = img;
  }
}

// A float product as an integer; values past the int range (a wild spectrum) are held there.
int64_t trunc_held(double v) {
  // Only NaN differs from itself; it becomes 0, because converting it to an integer is undefined.
  if (!(v == v)) return 0;
  return static_cast<int64_t>(v > 1e12 ? 1e12 : v < -1e12 ? -1e12 : v);
}
// Spectrum bins past the last one read the last one.
float bin(const float* spectrum, int64_t i) {
  return spectrum[i < 0 ? 0 : i >= sound_spectrum_size ? sound_spectrum_size - 1 : i];
}

// Draws one frame. A pic of 0 or more is an index into the table, a negative one asks
// mix_input_frame for a live frame; the result is checked again below, as it need not have the
// size collect demands.
void render(const mtadist_params* p, int32_t row, uint32_t* f) {
  const int32_t sw = screen_width, sh = screen_height;
  image pic{};
  const image* entry = p->pic >= 0 && p->pic < picture_count ? pictures[p->pic] : nullptr;
  // An empty table clears the frame even when pic is negative.
  if (picture_count == 0 || (p->pic >= 0 && !entry) || !mix_input_frame(row, p->pic, &pic, entry, 1) ||
      !pic.pixels || pic.kind != 2 || pic.width < 1 || pic.height < 1 ||
      !mtadist_columns_fit(pic.width, pic.height) || sw > kColumns || sw < 1 || sh < 1) {
    gfx_clear(f);
    return;
  }
  const int64_t W = pic.width, H = pic.height;
  const int64_t t = eng_time_ms;
  const float* spectrum = eng_spectrum();
  float S = 0;
  for (int i = 0; i < sound_spectrum_size; ++i) S += spectrum[i];
  // The multiplier counts in 256ths of the spectrum sum: with add 10, multiplier 256 and a sum of
  // 2.5 the divisor is 12.
  int64_t div1 = trunc_held(static_cast<float>(p->div1_add + (p->div1_mul * 0.00390625f) * S));
  int64_t div2 = trunc_held(static_cast<float>(p->div2_add + (p->div2_mul * 0.00390625f) * S));
  // Both divide x below, and silence with an add of 0 would give 0.
  div1 = div1 < 1 ? 1 : div1;
  div2 = div2 < 1 ? 1 : div2;
  const int64_t speed = p->hor_shift_speed < 1 ? 1 : p->hor_shift_speed;
  const int64_t t1 = p->time1 < 1 ? 1 : p->time1, t2 = p->time2 < 1 ? 1 : p->time2;
  // The speed is milliseconds per pixel, so a larger value moves slower: at 25, one second shifts
  // 40 pixels.
  const int64_t shift = (t / speed) % W;
  int32_t col[kColumns];
  uint32_t start[kColumns], step[kColumns];
  for (int32_t x = 0; x < sw; ++x) {
    // Each column runs time1_mul milliseconds ahead of its left neighbour, which makes a wave
    // across the screen. With time1 4000 and time1_mul 3, column 100 at t = 700 is at 1000 of
    // 4000, a quarter turn, where the sine is 1.
    const int64_t p1 = (int64_t{p->time1_mul} * x + t) % t1;
    const double a1 = 6.283185306 * static_cast<double>(p1) / static_cast<double>(t1);
    // Here the lead comes from the column's spectrum bin, so sound shifts the second wave.
    const int64_t p2 = (trunc_held(bin(spectrum, x / div1) * static_cast<float>(p->time2_fft_mul)) + t) % t2;
    const double a2 = 6.283185306 * static_cast<double>(p2) / static_cast<double>(t2);
    // Height of the picture window this column shows. With 1080 picture rows, 480 screen rows, an
    // amplitude of 360 and only the first sine at 1, it is 600 + 360 = 960.
    int64_t h = trunc_held(std::sin(a1) * p->time1_amp + static_cast<double>(H - sh) + std::sin(a2) * p->time2_amp);
    h = h < 32 ? 32 : h;
    // This limit comes last so that it wins for pictures under 33 rows: 20 rows give 19.
    h = h > H - 1 ? H - 1 : h;
    const int64_t v = x + shift + trunc_held(bin(spectrum, x / div2) * static_cast<float>(p->hor_fft_mul));
    // Folds v into 0..W-1, mirroring at both edges and wrapping what is still outside. With W =
    // 640, 650 becomes 629, while 1300 becomes -21 and then 619.
    int64_t u = v < 0 ? -v : v;
    if (u >= W) u = 2 * W - 1 - u;
    if (u < 0) u = ((u % W) + W) % W;
    col[x] = static_cast<int32_t>(u);
    // Rows are 16.16 fixed point and the window is centred. A height of 960 in 1080 rows starts at
    // row 60 and steps 2 rows per screen row, so screen row 479 reads row 1018. Because the step
    // is rounded down, reading never passes the window's end.
    start[x] = static_cast<uint32_t>(((H - h) / 2) << 16);
    step[x] = static_cast<uint32_t>((h * 65536) / sh);
  }
  mtadist_columns(f, sw, sh, reinterpret_cast<const uint32_t*>(pic.pixels), static_cast<int32_t>(W), col, start,
                  step);
}

struct int_line {
  const char* key;
  int32_t lo, hi;
};
// The block's fields in order, with the reader's and the panel's ranges.
const int_line kLines[12] = {{"div1_add", 0, 64},       {"div1_mul", 0, 4096},       {"div2_add", 0, 64},
                             {"div2_mul", 0, 4096},     {"time1", 1, 60000},         {"time1_mul", 0, 64},
                             {"time1_amp", 0, 2048},    {"time2", 1, 60000},         {"time2_amp", 0, 2048},
                             {"time2_fft_mul", 1, 30000}, {"hor_shift_speed", 1, 128}, {"hor_fft_mul", 0, 60000}};
// Steps through the struct as an array: its first twelve members must stay int32_t and in the
// order of kLines.
int32_t* field(mtadist_params* p, int i) { return &p->div1_add + i; }

void save(mtadist_params* p, src_line_writer write) {
  if (!write) return;
  char line[600];
  // A table picture is written by name, as its index depends on what the cache holds; negative
  // choices are written as numbers.
  if (p->pic >= 0) {
    const image* img = p->pic < picture_count ? pictures[p->pic] : nullptr;
    std::snprintf(line, sizeof line, "pic,%s", imgcache_name_of(img));
  } else {
    std::snprintf(line, sizeof line, "pic,%d", p->pic);
  }
  write(line);
  for (int i = 0; i < 12; ++i) {
    std::snprintf(line, sizeof line, "%s,%d", kLines[i].key, *field(p, i));
    write(line);
  }
}

void load(mtadist_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic")) {
    // Names are tried before numbers, so a picture whose name is all digits wins over an index. A
    // cached picture that is not in the table leaves pic as it was.
    const image* img = imgcache_find(value);
    if (img) {
      for (int32_t i = 0; i < picture_count; ++i)
        if (pictures[i] == img) {
          p->pic = i;
          return;
        }
      return;
    }
    if (str_is_int(value)) {
      // The limits lie one past each end, so out-of-range numbers land there and are refused
      // instead of becoming the nearest choice. With 3 pictures, "9" becomes 3 and is dropped.
      const int32_t v = str_atoi_clamped(value, -5, picture_count);
      if (v >= -4 && v <= picture_count - 1) p->pic = v;
    }
    return;
  }
  for (int i = 0; i < 12; ++i)
    if (!std::strcmp(key, kLines[i].key)) {
      *field(p, i) = str_atoi_clamped(value, kLines[i].lo, kLines[i].hi);
      return;
    }
}

gui_window panel1{}, panel2{};
// The sliders point into the live block and repeat the ranges of kLines; a range changed in one
// place must be changed in the other.
gui_w_slider sliders[12] = {
    pic_bar("d1a", 0, 64, &mtadist_live.div1_add, 3),          pic_bar("d1m", 0, 4096, &mtadist_live.div1_mul, 3),
    pic_bar("d2a", 0, 64, &mtadist_live.div2_add, 3),          pic_bar("d2m", 0, 4096, &mtadist_live.div2_mul, 3),
    pic_bar("t_1", 1, 60000, &mtadist_live.time1, 3),          pic_bar("t1m", 0, 64, &mtadist_live.time1_mul, 3),
    pic_bar("t1a", 0, 2048, &mtadist_live.time1_amp, 3),       pic_bar("t_2", 1, 60000, &mtadist_live.time2, 3),
    pic_bar("t2a", 0, 2048, &mtadist_live.time2_amp, 3),       pic_bar("t2m", 1, 30000, &mtadist_live.time2_fft_mul, 3),
    pic_bar("h_s", 1, 128, &mtadist_live.hor_shift_speed, 3),  pic_bar("hfm", 0, 60000, &mtadist_live.hor_fft_mul, 3)};
// The maximum of 0 is a placeholder until the panel is built.
gui_w_number pic_n{"", -4, 0, &mtadist_live.pic, -1, "^HELP^", -1};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},   {GUI_W_SLIDER, 5, 0, &sliders[1]},   {GUI_W_SLIDER, 9, 0, &sliders[2]},
    {GUI_W_SLIDER, 13, 0, &sliders[3]},  {GUI_W_SLIDER, 17, 0, &sliders[4]},  {GUI_W_SLIDER, 21, 0, &sliders[5]},
    {GUI_W_SLIDER, 25, 0, &sliders[6]},  {GUI_W_SLIDER, 29, 0, &sliders[7]},  {GUI_W_SLIDER, 33, 0, &sliders[8]},
    {GUI_W_SLIDER, 37, 0, &sliders[9]},  {GUI_W_SLIDER, 1, 10, &sliders[10]}, {GUI_W_SLIDER, 5, 10, &sliders[11]},
    {GUI_W_NUMBER, 20, 10, &pic_n},      {-1, 0, 0, nullptr}};
}  // namespace

int mtadist_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<mtadist_params*>(ctx->params) : &mtadist_live;
  switch (msg & 0xff) {
    // Nothing else fills the group: the source's own list file does.
    case SRC_MSG_INIT: pic_list_load(&loaded, kListFile, kGroup); break;
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_INPUT:
      if (ctx->input && ctx->input->kind == 2 && !ctx->input->ctrl) {
        if (ctx->input->key == 'Q') p->pic = pic_step_down(p->pic, picture_count);
        if (ctx->input->key == 'W') p->pic = pic_step_up(p->pic, picture_count);
      }
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      // The count is known only after the pool message, so the upper limit is set at each build.
      pic_n.maximum = picture_count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "BLACK", layout);
      break;
    case SRC_MSG_SHUTDOWN: mtadist_pool_release(); break;
    case SRC_MSG_POOL_READY: collect(); break;
    default: break;
  }
  // Reported after every message, handled or not.
  ctx->live_block = &mtadist_live;
  ctx->block_size = static_cast<int32_t>(sizeof mtadist_live);
  return 0;
}

int32_t mtadist_picture_count() { return picture_count; }

void mtadist_pool_release() {
  // With the count at 0 no table entry is used any more, so the pictures can then be released.
  picture_count = 0;
  pic_list_release(&loaded);
}

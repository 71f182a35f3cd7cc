// picmaze: up to 255 slides crawl over the frame in straight runs and lay one-pixel strips of
// two cross-faded pictures across their way (or, in line mode, sampled lines between pairs);
// kept frames build a maze of picture fragments, with rings between close slides on top.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/pe_kernels.h"
#include "gfx/rings.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/picmaze.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/scene_colours.h"

namespace {
constexpr const char* kGroup = "picmaze";
constexpr int32_t kSlides = picmaze_slide_count;

// The block that the panel and reset work on. A row can bring its own through ctx->params, and
// tick, input, render, save and load then use that one instead.
picmaze_params live;
source_picture_list pool;
// The line sampler's block: the callback carries only a 32-bit user value.
thread_local const picmaze_params* sampling = nullptr;

int64_t at_least1(int64_t v) { return v < 1 ? 1 : v; }
// sin(2 pi x (t mod period) / period); a period below 1 stands still.
double wave(int64_t t, int64_t period) {
  period = at_least1(period);
  // The remainder keeps the sign of t, so a phase pushed below zero stays on the same curve: t =
  // -25 with a period of 100 gives -1, as t = 75 does. Taking it before the cast also keeps the
  // number small enough for a float.
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(t % period)) / period);
}

void defaults(picmaze_params* p) {
  *p = picmaze_params{};
  // With v[9] at 1 the cross-fade wave stands still, and with v[10] and v[11] at 0 the fade is 0.
  // A fresh block therefore lays strips of the first picture for sideways slides and of the second
  // for the others.
  const int32_t v[16] = {0, 0, 7, 66, 20, 10, 10000, 0, 0, 1, 0, 0, 70, 50000, 50000, 128};
  std::memcpy(p->v, v, sizeof v);
  p->slides = 80;
  p->keep_bg = 1;
  p->levels = 255;
  p->col_r = p->col_g = p->col_b = 255;
  const int32_t w = at_least1(screen_width), h = at_least1(screen_height);
  for (picmaze_slide& s : p->slide) {
    s.start_x = eng_rand() % w;
    s.start_y = eng_rand() % h;
    s.dir = eng_rand() % 4;
    // -1 marks a run that has not begun; tick puts its own time there, so the first run starts at
    // the first tick, however late that comes.
    s.move_start_ms = -1;
    // With the values above a run has at most 7 + 65 = 72 steps of 20 ms, or 1440 ms.
    s.move_steps = p->v[2] + eng_rand() % at_least1(p->v[3]);
    s.step_ms = p->v[4];
    s.strip_len = p->v[5];
  }
}

// Starts the next run where the slide stands and at time t, so time past the old run's end is
// dropped. Length and speed are read from the block only here, which is why a moved slider reaches
// a slide at its next turn.
void run_end(picmaze_params* p, picmaze_slide& s, int32_t t) {
  const int32_t W = screen_width, H = screen_height;
  s.start_x = s.cur_x;
  s.start_y = s.cur_y;
  // 0 is right, 1 left, 2 down, 3 up. Adding 0, 1 or 2 leaves one direction out: a slide going
  // right may go on, turn back or turn down, but not up.
  int32_t n = (s.dir + eng_rand() % 3) % 4;
  // A direction leading straight out of the frame is reversed. Each test pairs an edge with its
  // own way out, so in the bottom right corner 0 becomes 1 and 2 becomes 3.
  if (s.cur_x == W - 1 && n == 0) n = 1;
  else if (s.cur_x == 0 && n == 1) n = 0;
  else if (s.cur_y == 0 && n == 3) n = 2;
  else if (s.cur_y == H - 1 && n == 2) n = 3;
  s.dir = n;
  s.move_steps = p->v[2] + eng_rand() % at_least1(p->v[3]);
  s.step_ms = p->v[4];
  s.move_start_ms = t;
}

// Moves the whole array, also the slides above the drawn count, so raising the count brings in
// slides already under way.
void tick(picmaze_params* p) {
  const int32_t t = eng_time_ms, W = screen_width, H = screen_height;
  for (picmaze_slide& s : p->slide) {
    if (s.move_start_ms == -1) s.move_start_ms = t;
    const int64_t e = int64_t{t} - s.move_start_ms;
    const int64_t step = at_least1(s.step_ms);
    // Elapsed time gives the place on the run: 50 ms at 20 ms a step is 2 steps from the start.
    // Once the time is used up, the position stays as the last tick left it and run_end goes on
    // from there.
    if (e < int64_t{s.move_steps} * step) {
      const int32_t d = static_cast<int32_t>(e / step);
      s.cur_x = s.start_x + (s.dir == 0 ? d : s.dir == 1 ? -d : 0);
      s.cur_y = s.start_y + (s.dir == 2 ? d : s.dir == 3 ? -d : 0);
      // A slide that meets an edge ends its run early. At the left and top, 0 itself already
      // counts; at the right and bottom, only a step past the last pixel does.
      bool stop = true;
      if (s.cur_x >= W) s.cur_x = W - 1;
      else if (s.cur_x <= 0) s.cur_x = 0;
      else if (s.cur_y >= H) s.cur_y = H - 1;
      else if (s.cur_y <= 0) s.cur_y = 0;
      else stop = false;
      if (!stop) continue;
    }
    run_end(p, s, t);
  }
}

// The weight depends on time alone, so the slides of one frame share it. v[10] = 100 and v[11] =
// 50 swing it between 50 and 150; anything above 255 is cut there.
int32_t cross_fade(const picmaze_params* p, int64_t t) {
  const int32_t half = p->v[10] / 2;
  int64_t d = static_cast<int64_t>(p->v[11] + half + wave(t, p->v[9]) * half);
  return static_cast<int32_t>(d < 0 ? 0 : d > 255 ? 255 : d);
}

void strips(picmaze_params* p, uint32_t* f, const image& a, const image& b) {
  const int64_t t = eng_time_ms;
  const int64_t E = a.width - screen_width > 0 ? a.width - screen_width : 0;
  const double h = static_cast<double>(E / 2);
  // P pans over the whole spare width: a picture 1200 pixels wider than the frame gives h = 600
  // and P from 0 to 1200. One no wider than the frame stands still. The second picture takes the
  // same P, though it comes from the first one's width.
  const int32_t P = static_cast<int32_t>(h + h * wave(t, p->v[13]));
  // Skew pushes the columns down by half of the pan that is left: 300 pixels for E = 1200 and P =
  // 600.
  const int32_t k = p->skew ? static_cast<int32_t>((E - P) >> 1) : 0;
  const uint8_t alpha1 = p->pic1 >= 0, alpha2 = p->pic2 >= 0;
  const int32_t half9 = p->v[8] / 2;
  for (int32_t i = 0; i < p->slides && i < kSlides; ++i) {
    picmaze_slide& s = p->slide[i];
    const int32_t x = s.cur_x, y = s.cur_y;
    const int32_t j = p->jitter > 0 ? eng_rand() % p->jitter : 0;
    // The base length plus a swing, each slide's wave v[7] ms behind the one before, so lengths
    // ripple along the slides. v[5] = 10 and v[8] = 20 give 10 to 30. Jitter comes on top and is
    // drawn anew for each frame.
    const int32_t len = static_cast<int32_t>(
        static_cast<double>(p->v[5]) + j + half9 + wave(t - int64_t{i} * p->v[7], p->v[6]) * half9);
    s.strip_len = len;
    // Moves the strip back by half its length, so the slide sits in its middle instead of at its
    // top or left end.
    const int32_t g = p->mid ? len >> 1 : 0;
    const int32_t D = cross_fade(p, t);
    if (len < 1) continue;
    // Sideways slides draw a column and the others a row, so a moving slide sweeps out an area.
    // The pictures swap roles between the two: a column takes the first at 255 - D and the second
    // at D, a row the reverse.
    if (s.dir < 2) {
      gfx_blit(f, x, y + k - g, 1, len, &a, x + P, y + 1, alpha1, 0, static_cast<uint8_t>(255 - D));
      if (D > 0) gfx_blit(f, x, y + k - g, 1, len, &b, x + P, y + 1, alpha2, 0, static_cast<uint8_t>(D));
    } else {
      gfx_blit(f, x - g, y, len, 1, &b, x + P, y + 1, alpha2, 0, static_cast<uint8_t>(255 - D));
      if (D > 0) gfx_blit(f, x - g, y, len, 1, &a, x + P, y + 1, alpha1, 0, static_cast<uint8_t>(D));
    }
  }
}

// Colours one line pixel from the picture pixel under it, shifted by the line offsets, with each
// byte put through the coltab row for the opacity. Two neighbouring opacities share a row: 254 and
// 255 both use row 127.
uint32_t line_sample(int32_t, int32_t x, int32_t y, uint32_t, int32_t opacity) {
  const picmaze_params* p = sampling;
  const image* img = p ? p->line_image : nullptr;
  if (!img || !img->pixels || img->width < 1 || img->height < 1) return 0;
  int32_t sx = x + p->line_off_x, sy = y + p->line_off_y;
  // Before the picture's start the edge pixel repeats; past its end the picture begins again, so
  // column 1000 of a picture 800 wide reads column 200.
  sx = sx < 0 ? 0 : sx % img->width;
  sy = sy < 0 ? 0 : sy % img->height;
  uint32_t px = reinterpret_cast<const uint32_t*>(img->pixels)[int64_t{sy} * img->width + sx];
  if (p->line_index < 0) px |= 0xFF000000u;
  const uint8_t* row = coltab + ((opacity & 255) >> 1) * 256;
  return uint32_t{row[px >> 24]} << 24 | uint32_t{row[(px >> 16) & 255]} << 16 |
         uint32_t{row[(px >> 8) & 255]} << 8 | row[px & 255];
}

int32_t clamp255(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void lines(picmaze_params* p, uint32_t* f, const image& a, const image& b) {
  const int64_t t = eng_time_ms;
  const int32_t W = screen_width, H = screen_height;
  const int32_t Ex = a.width - W, Ey = a.height - H;
  // v[0] and v[1] say how many 256ths of the spare size the pan may use, around the centre. Ex =
  // 1200 and v[0] = 128 give ax = 600 and an offset from 300 to 900; v[0] = 0 holds it at 600.
  const int32_t ax = static_cast<int32_t>((int64_t{p->v[0]} * Ex) >> 8);
  const int32_t ay = static_cast<int32_t>((int64_t{p->v[1]} * Ey) >> 8);
  p->line_off_x = static_cast<int32_t>(((Ex - ax) >> 1) + (ax / 2) + wave(t, p->v[13]) * (ax / 2));
  p->line_off_y = static_cast<int32_t>(((Ey - ay) >> 1) + (ay / 2) + wave(t, p->v[14]) * (ay / 2));
  // line_sample finds the block through this pointer, which is per thread, so it has to run on
  // this one. It also reads line_image and line_index, so both must be set before each line is
  // drawn.
  sampling = p;
  const uint8_t colour[3] = {p->col_r, p->col_g, p->col_b};
  // Slides pair up as 0-1, 2-3 and so on. An odd count borrows the next slide as a partner: 81
  // slides give 41 pairs.
  for (int32_t i = 0; i < p->slides && i + 1 < kSlides; i += 2) {
    const int32_t D = cross_fade(p, t);
    const picmaze_slide &si = p->slide[i], &sj = p->slide[i + 1];
    p->line_image = &a;
    p->line_index = p->pic1;
    gfx_line_aa_callback(f, si.cur_x, si.cur_y, sj.cur_x, sj.cur_y, line_sample, 0, D, 0);
    p->line_image = &b;
    p->line_index = p->pic2;
    gfx_line_aa_callback(f, si.cur_x, si.cur_y, sj.cur_x, sj.cur_y, line_sample, 0, 255 - D, 0);
    if (p->overlay) {
      // The overlay repeats the pair's line, turned half round the frame's centre, and fades as
      // the two meet: 60 pixels apart with v[15] = 128, the opacity is (30 * 128) >> 9 = 7.
      const double dx = si.cur_x - sj.cur_x, dy = si.cur_y - sj.cur_y;
      const int64_t dist = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
      if (dist < p->v[12])
        gfx_line_aa(f, W - 1 - si.cur_x, H - 1 - si.cur_y, W - 1 - sj.cur_x, H - 1 - sj.cur_y, colour,
                    clamp255(((dist >> 1) * p->v[15]) >> 9), 0);
    }
  }
  // The images are locals of render, so no pointer to them may stay behind in the block.
  p->line_image = nullptr;
  sampling = nullptr;
}

// Rings between close slides, each pair from both sides.
void rings(const picmaze_params* p, uint32_t* f) {
  const uint8_t colour[3] = {p->col_r, p->col_g, p->col_b};
  const int32_t n = p->slides < kSlides ? p->slides : kSlides;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const picmaze_slide &si = p->slide[i], &sj = p->slide[j];
      const double dx = si.cur_x - sj.cur_x, dy = si.cur_y - sj.cur_y;
      const int64_t A = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
      // From 71 pixels on no radius is left. Below that, closer slides get a larger but fainter
      // ring: with v[15] = 128, A = 40 gives radius 31 and opacity 40, and A = 0 gives radius 71
      // and opacity 0.
      if (A >= p->v[12] || 71 - A <= 0) continue;
      gfx_ring_aa(f, (si.cur_x + sj.cur_x) >> 1, (si.cur_y + sj.cur_y) >> 1, static_cast<int32_t>(71 - A),
                  colour, clamp255((2 * A * p->v[15]) >> 8));
    }
}

// The order of steps builds the maze: the kept frame comes back, new strips go over it, the tint
// takes both, and the result is kept. An old fragment so passes the tint again in each frame, also
// while the pictures cannot be fetched.
void render(picmaze_params* p, int32_t row, uint32_t* f) {
  uint32_t* keep = row < 4 ? frame_pool.frame_chan[row] : nullptr;
  if (p->keep_bg && keep) row_bands_copy_pixels(f, keep, screen_width, screen_height);
  image a{}, b{};
  // line_sample reads pixels as 32-bit words, so both pictures must be of kind 2.
  if (pic_fetch(&pool, row, p->pic1, &a) && pic_fetch(&pool, row, p->pic2, &b) && a.kind == 2 &&
      b.kind == 2) {
    if (p->type == 0) strips(p, f, a, b);
    else if (p->type == 1) lines(p, f, a, b);
  }
  if (p->levels < 255) {
    const uint32_t l = static_cast<uint32_t>(p->levels < 0 ? 0 : p->levels);
    mix_tint(f, l << 16 | l << 8 | l);
  }
  if (p->keep_bg && keep) row_bands_copy_pixels(keep, f, screen_width, screen_height);
  // Drawn after the frame was kept, so the rings do not pile up. The overlay lines of line mode
  // are drawn before that and do stay in the kept frame.
  if (p->overlay && p->type == 0) rings(p, f);
}

void save(const picmaze_params* p, src_line_writer write) {
  if (!write) return;
  pic_index_save(&pool, p->pic1, "pic1", write);
  pic_index_save(&pool, p->pic2, "pic2", write);
  char line[48];
  auto put = [&](const char* key, int32_t v) {
    std::snprintf(line, sizeof line, "%s,%d", key, v);
    write(line);
  };
  put("slides", p->slides);
  for (int i = 0; i < 16; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "v%d", i + 1);
    put(key, p->v[i]);
  }
  put("mid", p->mid);
  put("skew", p->skew);
  put("type", p->type);
  put("keep_bg", p->keep_bg);
  put("levels", p->levels);
  put("overlay", p->overlay);
  put("col_r", p->col_r);
  put("col_g", p->col_g);
  put("col_b", p->col_b);
}

struct int_line {
  const char* key;
  size_t offset;
  int32_t lo, hi;
  // Nonzero for a field of a single byte. Four bytes written there would run over its neighbours,
  // as keep_bg, overlay, mid and skew lie side by side.
  uint8_t byte;
};
const int_line kLines[] = {
    {"slides", offsetof(picmaze_params, slides), 0, 255, 0},
    {"type", offsetof(picmaze_params, type), 0, 100000, 0},
    {"levels", offsetof(picmaze_params, levels), 0, 255, 0},
    {"keep_bg", offsetof(picmaze_params, keep_bg), 0, 1, 1},
    {"overlay", offsetof(picmaze_params, overlay), 0, 1, 1},
    {"mid", offsetof(picmaze_params, mid), 0, 1, 1},
    {"skew", offsetof(picmaze_params, skew), 0, 1, 1},
    {"col_r", offsetof(picmaze_params, col_r), 0, 255, 1},
    {"col_g", offsetof(picmaze_params, col_g), 0, 255, 1},
    {"col_b", offsetof(picmaze_params, col_b), 0, 255, 1}};

void load(picmaze_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic1") || !std::strcmp(key, "pic2")) {
    pic_index_load(&pool, value, -4, key[3] == '1' ? &p->pic1 : &p->pic2, "Picmaze: image %s not found");
    return;
  }
  for (int i = 0; i < 16; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "v%d", i + 1);
    if (!std::strcmp(key, name)) {
      // 0 is let in even for periods and divisors; at_least1 catches it where they are used.
      p->v[i] = str_atoi_clamped(value, 0, 100000);
      return;
    }
  }
  for (const int_line& l : kLines)
    if (!std::strcmp(key, l.key)) {
      const int32_t v = str_atoi_clamped(value, l.lo, l.hi);
      uint8_t* at = reinterpret_cast<uint8_t*>(p) + l.offset;
      if (l.byte) *at = static_cast<uint8_t>(v);
      else std::memcpy(at, &v, sizeof v);
      return;
    }
}

gui_window panel1{}, panel2{};
gui_w_slider sliders[19] = {
    pic_bar("sl##", 1, 255, &live.slides, 3), pic_bar("wid", 0, 256, &live.v[0], 3),
    pic_bar("hei", 0, 256, &live.v[1], 3),    pic_bar("siz", 1, 128, &live.v[2], 3),
    pic_bar("rnd", 1, 256, &live.v[3], 3),    pic_bar("spd", 1, 100, &live.v[4], 3),
    pic_bar("LIN", 1, 800, &live.v[5], 3),    pic_bar("rnd", 0, 800, &live.jitter, 3),
    pic_bar("frq", 1, 30000, &live.v[6], 3),  pic_bar("fr*", 0, 1000, &live.v[7], 3),
    pic_bar("lw+", 1, 128, &live.v[8], 3),    pic_bar("asin", 1, 10000, &live.v[9]),
    pic_bar("salf", 0, 256, &live.v[10]),     pic_bar("alfa", 0, 255, &live.v[11]),
    pic_bar("odis", 1, 512, &live.v[12]),     pic_bar("wtim", 1, 50000, &live.v[13]),
    pic_bar("htim", 1, 50000, &live.v[14]),   pic_bar("oalf", 0, 255, &live.v[15]),
    pic_bar("lvl", 0, 255, &live.levels)};
gui_w_toggle keep_w = PIC_TOGGLE(&live.keep_bg, "keep bg");
gui_w_toggle overlay_w = PIC_TOGGLE(&live.overlay, "overlay");
gui_w_toggle mid_w = PIC_TOGGLE(&live.mid, "mid");
gui_w_toggle skew_w = PIC_TOGGLE(&live.skew, "skew");
// "prev" leaves the mixer inputs for the last picture; "next" wraps within the list.
void pic1_step(int32_t i) { live.pic1 = pic_button_step(live.pic1, i, pool.count); }
void pic2_step(int32_t i) { live.pic2 = pic_button_step(live.pic2, i, pool.count); }
// From 0 or 1 both buttons go to the other type. A larger loaded type, which draws nothing, drops
// by one with the first button and folds to 0 or 1 with the second.
void type_step(int32_t i) { live.type = i == 0 ? (live.type - 1 < 0 ? 1 : live.type - 1) : (live.type + 1) % 2; }
void col_button(int32_t) {
  live.col_r = static_cast<uint8_t>(tool_colours[0].r);
  live.col_g = static_cast<uint8_t>(tool_colours[0].g);
  live.col_b = static_cast<uint8_t>(tool_colours[0].b);
}
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
const gui_button_item type_items[2] = {{0, 0, "fx++", ""}, {5, 0, "fx--", ""}};
const gui_button_item col_items[1] = {{0, 0, "col", ""}};
gui_w_buttons pic1_w{2, pic1_step, step_items};
gui_w_buttons pic2_w{2, pic2_step, step_items};
gui_w_buttons type_w{2, type_step, type_items};
gui_w_buttons col_w{1, col_button, col_items};
gui_w_number pic1_n{"", -4, 0, &live.pic1, -1, "^HELP^", -1};
gui_w_number pic2_n{"", -4, 0, &live.pic2, -1, "^HELP^", -1};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},    {GUI_W_SLIDER, 5, 0, &sliders[1]},
    {GUI_W_SLIDER, 9, 0, &sliders[2]},    {GUI_W_SLIDER, 13, 0, &sliders[3]},
    {GUI_W_SLIDER, 17, 0, &sliders[4]},   {GUI_W_SLIDER, 21, 0, &sliders[5]},
    {GUI_W_SLIDER, 25, 0, &sliders[6]},   {GUI_W_SLIDER, 29, 0, &sliders[7]},
    {GUI_W_SLIDER, 33, 0, &sliders[8]},   {GUI_W_SLIDER, 37, 0, &sliders[9]},
    {GUI_W_SLIDER, 41, 0, &sliders[10]},  {GUI_W_SLIDER, 1, 13, &sliders[11]},
    {GUI_W_SLIDER, 6, 13, &sliders[12]},  {GUI_W_SLIDER, 11, 13, &sliders[13]},
    {GUI_W_SLIDER, 16, 13, &sliders[14]}, {GUI_W_SLIDER, 21, 13, &sliders[15]},
    {GUI_W_SLIDER, 26, 13, &sliders[16]}, {GUI_W_SLIDER, 31, 13, &sliders[17]},
    {GUI_W_SLIDER, 36, 13, &sliders[18]}, {GUI_W_TOGGLE, 1, 10, &keep_w},
    {GUI_W_TOGGLE, 1, 11, &overlay_w},    {GUI_W_TOGGLE, 12, 10, &mid_w},
    {GUI_W_TOGGLE, 12, 11, &skew_w},      {GUI_W_BUTTONS, 20, 10, &pic1_w},
    {GUI_W_NUMBER, 30, 10, &pic1_n},      {GUI_W_BUTTONS, 20, 11, &pic2_w},
    {GUI_W_NUMBER, 30, 11, &pic2_n},      {GUI_W_BUTTONS, 20, 12, &type_w},
    {GUI_W_BUTTONS, 43, 21, &col_w},      {-1, 0, 0, nullptr}};
}  // namespace

int picmaze_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<picmaze_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: {
      // Reset fills the live block even when the row brought its own.
      defaults(&live);
      uint32_t* work = ctx->row < 4 ? pe_work_frame(ctx->row) : nullptr;
      if (work) std::memset(work, 0, size_t(screen_width) * screen_height * 4);
      break;
    }
    case SRC_MSG_TICK: tick(p); break;
    case SRC_MSG_INPUT: pic_pair_input(ctx, &p->pic1, &p->pic2, pool.count); break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      // The list can have grown since the widgets were set up, so their upper end is taken from it
      // whenever the panel is built.
      pic1_n.maximum = pic2_n.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "PICMAZE", layout);
      break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void picmaze_pool_release() { pic_list_release(&pool); }
void picmaze_pic_step(int32_t which, int32_t index) { (which == 1 ? pic1_step : pic2_step)(index); }

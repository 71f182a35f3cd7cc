// lumatron: two layers cut out of screen-size pictures by a window of luma levels, each
// scrolled by its own speed and wrapped at the screen's edges.
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/pe_kernels.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/pictures/lumatron.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/scene_colours.h"

namespace {
// Keys two picture layers by the brightness of the first picture and draws them into the frame at
// scrolling offsets. lumatron_proc hands each message to its function with the caller's parameter
// block, or live if there is none; tick moves the offsets and render uses them. Rendering makes
// one luma plane, then cuts and draws the layers in turn through a single layer buffer, so each
// cut must be drawn before the next. The panel widgets edit live alone, and pool holds the
// pictures for all blocks.
constexpr const char* kGroup = "lumatron";

lumatron_params live;
source_picture_list pool;

// Resets live only. With all levels 0 both windows let through just the pixels of luma 0 until
// they are widened.
void defaults() {
  std::memset(&live, 0, sizeof live);
  live.keep_bg = 1;
  live.col_r = live.col_g = live.col_b = 255;
}

// Once each way; a step longer than the screen is brought the rest of the way in as well.
int32_t wrap(int64_t v, int32_t size) {
  // No screen yet: this also keeps the remainder below from dividing by zero.
  if (size <= 0) return 0;
  if (v < 0) v += size;
  else if (v >= size) v -= size;
  // The double remainder brings negative values in: at size 640, -1400 becomes -760 above, then
  // -120 + 640 = 520.
  if (v < 0 || v >= size) v = ((v % size) + size) % size;
  return static_cast<int32_t>(v);
}

// Moves both layers by speed times step. A step of 0 still pulls an offset back inside, for
// instance after the screen has shrunk.
void tick(lumatron_params* p, int32_t step) {
  // Held in 64 bits so that the products below and their sums cannot overflow; 255 at speed 32 is
  // already 8160 pixels, several screens.
  const int64_t dt = step & 0xff;
  p->x1 = wrap(p->x1 + dt * p->dx1, screen_width);
  p->y1 = wrap(p->y1 + dt * p->dy1, screen_height);
  p->x2 = wrap(p->x2 + dt * p->dx2, screen_width);
  p->y2 = wrap(p->y2 + dt * p->dy2, screen_height);
}

// The pixels of `pic` whose luma lies in lo..hi, opaque; all others 0.
void cut_layer(uint32_t* layer, const uint8_t* luma, const uint32_t* pic, size_t n, int32_t lo, int32_t hi) {
  // Levels are expected in 0 .. 255, as 300 would become 44. Both ends count: 100 .. 100 keeps
  // luma 100 exactly, and a low level above the high one leaves the layer empty.
  const uint8_t l = static_cast<uint8_t>(lo), h = static_cast<uint8_t>(hi);
  for (size_t i = 0; i < n; ++i)
    layer[i] = luma[i] >= l && luma[i] <= h ? pic[i] | 0xFF000000u : 0u;
}

// The cut reads as many pixels as the screen has, so both pictures must match it exactly.
bool screen_sized(const image& img) {
  return img.kind == 2 && img.width == screen_width && img.height == screen_height;
}

// The row indexes the kept frames unchecked; the caller must keep it below 4.
void render(const lumatron_params* p, int32_t row, uint32_t* frame) {
  const int32_t W = screen_width, H = screen_height;
  const size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
  uint32_t* keep = frame_pool.frame_chan[row];
  uint32_t* work = pe_work_frame(row);
  uint32_t* layer_px = pe_work_frame2(row);
  // Shows only when the layers cannot be made, since the successful path clears the frame again.
  if (p->keep_bg && keep) std::memcpy(frame, keep, n * 4);
  image a{}, b{};
  if (work && layer_px && pic_fetch(&pool, row, p->pic1, &a) && pic_fetch(&pool, row, p->pic2, &b) &&
      screen_sized(a) && screen_sized(b)) {
    std::memset(frame, 0, n * 4);
    // The work frame has four bytes a pixel and the luma plane needs one, so it fits in the first
    // quarter.
    auto* luma = reinterpret_cast<uint8_t*>(work);
    // Done once, because both cuts below use this plane.
    mix_frame_to_luma8(luma, reinterpret_cast<const uint32_t*>(a.pixels));
    image layer{};
    layer.kind = 2;
    layer.width = W;
    layer.height = H;
    // The image points at the layer buffer without copying it, so the second cut is seen through
    // the same image.
    layer.pixels = reinterpret_cast<uint8_t*>(layer_px);
    cut_layer(layer_px, luma, reinterpret_cast<const uint32_t*>(a.pixels), n, p->lo1, p->hi1);
    // Must come before the next cut, which overwrites the buffer.
    gfx_blit(frame, p->x1, p->y1, -1, -1, &layer, 0, 0, 1, 0, 255);
    // Keyed by the first picture's luma, the second layer shows the second picture.
    cut_layer(layer_px, luma, reinterpret_cast<const uint32_t*>(b.pixels), n, p->lo2, p->hi2);
    gfx_blit(frame, p->x2, p->y2, -1, -1, &layer, 0, 0, 1, 0, 255);
  }
  // Stored with or without layers, so a later frame that lacks a picture shows the last one drawn.
  if (p->keep_bg && keep) std::memcpy(keep, frame, n * 4);
}

// Writes the pictures, switches and colour; levels, offsets and speeds are not among the saved
// lines.
void save(const lumatron_params* p, src_line_writer write) {
  if (!write) return;
  pic_index_save(&pool, p->pic1, "pic1", write);
  pic_index_save(&pool, p->pic2, "pic2", write);
  char line[40];
  // One buffer serves all lines, so the writer must finish with the text before it returns.
  const auto put = [&](const char* key, int32_t v) {
    std::snprintf(line, sizeof line, "%s,%d", key, v);
    write(line);
  };
  put("keep_bg", p->keep_bg);
  put("overlay", p->overlay);
  put("col_r", p->col_r);
  put("col_g", p->col_g);
  put("col_b", p->col_b);
}

// Applies one "key,value" line; a key that matches nothing is ignored.
void load(lumatron_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic1")) pic_index_load(&pool, value, -4, &p->pic1, "lumatron: image %s not found");
  if (!std::strcmp(key, "pic2")) pic_index_load(&pool, value, -4, &p->pic2, "lumatron: image %s not found");
  // Names a byte field by member pointer, so the value can be clamped to hi before it is narrowed.
  struct byte_key {
    const char* name;
    uint8_t lumatron_params::*field;
    int32_t hi;
  };
  static const byte_key bytes[] = {{"keep_bg", &lumatron_params::keep_bg, 1},
                                   {"overlay", &lumatron_params::overlay, 1},
                                   {"col_r", &lumatron_params::col_r, 255},
                                   {"col_g", &lumatron_params::col_g, 255},
                                   {"col_b", &lumatron_params::col_b, 255}};
  for (const byte_key& k : bytes)
    if (!std::strcmp(key, k.name)) p->*k.field = static_cast<uint8_t>(str_atoi_clamped(value, 0, k.hi));
}

// Panels: the step buttons wrap inside the list; an empty list leaves the index.
void step(int32_t* v, int32_t i) {
  // An empty list would make the remainder divide by zero.
  if (pool.count <= 0) return;
  *v = i == 0 ? (*v - 1 < 0 ? pool.count - 1 : *v - 1) : (*v + 1) % pool.count;
}
void step1(int32_t i) { step(&live.pic1, i); }
void step2(int32_t i) { step(&live.pic2, i); }
// Copies the first tool colour into the live block at the moment of the press; later changes to
// the tool do not follow.
void pick_colour(int32_t) {
  live.col_r = static_cast<uint8_t>(tool_colours[0].r);
  live.col_g = static_cast<uint8_t>(tool_colours[0].g);
  live.col_b = static_cast<uint8_t>(tool_colours[0].b);
}
gui_window panel1{}, panel2{};
gui_w_number num(const char* label, int32_t lo, int32_t hi, int32_t* v) {
  return gui_w_number{label, lo, hi, v, -1, "^HELP^", -1};
}
gui_w_number dx1_n = num("-x", -32, 32, &live.dx1), dy1_n = num("-y", -32, 32, &live.dy1);
gui_w_number dx2_n = num("-x", -32, 32, &live.dx2), dy2_n = num("-y", -32, 32, &live.dy2);
// The two ends of a window move independently, so the low one can be dragged above the high one,
// which empties that layer.
gui_w_slider lo1_s = pic_bar("1s", 0, 255, &live.lo1, 2, 4), hi1_s = pic_bar("1e", 0, 255, &live.hi1, 2, 4);
gui_w_slider lo2_s = pic_bar("2s", 0, 255, &live.lo2, 2, 4), hi2_s = pic_bar("2e", 0, 255, &live.hi2, 2, 4);
gui_w_toggle overlay_t = PIC_TOGGLE(&live.overlay, "overlay");
gui_w_toggle keep_t = PIC_TOGGLE(&live.keep_bg, "keep bg");
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
gui_w_buttons step1_w{2, step1, step_items}, step2_w{2, step2, step_items};
gui_w_number pic1_n{"", -4, 0, &live.pic1, -1, "^HELP^", -1};
gui_w_number pic2_n{"", -4, 0, &live.pic2, -1, "^HELP^", -1};
const gui_button_item col_item[1] = {{0, 0, "col", ""}};
gui_w_buttons col_w{1, pick_colour, col_item};
// The row of kind -1 closes the list.
const gui_layout_row layout[] = {
    {GUI_W_NUMBER, 1, 2, &dx1_n},      {GUI_W_NUMBER, 1, 3, &dy1_n},      {GUI_W_SLIDER, 1, 4, &lo1_s},
    {GUI_W_SLIDER, 4, 4, &hi1_s},      {GUI_W_NUMBER, 6, 2, &dx2_n},      {GUI_W_NUMBER, 6, 3, &dy2_n},
    {GUI_W_SLIDER, 6, 4, &lo2_s},      {GUI_W_SLIDER, 10, 4, &hi2_s},     {GUI_W_TOGGLE, 1, 11, &overlay_t},
    {GUI_W_TOGGLE, 1, 10, &keep_t},    {GUI_W_BUTTONS, 20, 10, &step1_w}, {GUI_W_NUMBER, 30, 10, &pic1_n},
    {GUI_W_BUTTONS, 20, 11, &step2_w}, {GUI_W_NUMBER, 30, 11, &pic2_n},   {GUI_W_BUTTONS, 43, 21, &col_w},
    {-1, 0, 0, nullptr}};
}  // namespace

int lumatron_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<lumatron_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_TICK: tick(p, ctx->time_step); break;
    case SRC_MSG_INPUT: pic_pair_input(ctx, &p->pic1, &p->pic2, pool.count); break;
    case SRC_MSG_RENDER:
      // The row is tested here because render() indexes the kept frames with it.
      if (ctx->frame && *ctx->frame && ctx->row < 4) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      // Follows the present length of the list each time the panel is built; an empty list gives
      // -1.
      pic1_n.maximum = pic2_n.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "lumatron", layout);
      break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_screen_size); break;
  }
  // Reported after every message, together with the size, so the caller can find and copy the live
  // block.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void lumatron_pool_release() { pic_list_release(&pool); }

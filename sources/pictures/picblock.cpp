// picblock: once per time slot a random rectangle of a picture, scaled into a block of random
// size with a soft, round or hard edge, pasted where it was cut; kept frames build a mosaic.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/pe_kernels.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gfx/scale.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
constexpr const char* kGroup = "picblock";
// The side of each row's block buffer and the length of the edge ramp. Block sizes are clamped to
// it before anything is written to either.
constexpr int32_t kBlockMax = 800;
constexpr int32_t kRound = 320;

// Settings and running state in one plain block. The byte table below reaches fields by offset,
// and the message handler hands out the block's address and size, so it has to stay plain data
// without pointers to own.
struct picblock_params {
  int32_t photo, block_slot;
  // By index: 0 and 1 least block width and height, 2 and 3 their random ranges, 4 and 5 what the
  // cut adds to the block size, 6 and 7 the swing of that addition, 8 the slot length in
  // milliseconds, 9 the base opacity, 10 and 11 the period and size of the opacity wave.
  int32_t v[12];
  int32_t cut_x, cut_y;
  uint8_t keep_bg, fade_pic, clear_bg, round, overlay, shad, shad_dir;
  int32_t block_w, block_h;  // the current block; its pixels are the row's block buffer
  int32_t cut_w, cut_h;
  int32_t ring_level;
  uint8_t col_r, col_g, col_b;
};
// The panel's widgets point into this block, and it serves any message that brings no parameter
// block of its own.
picblock_params live;
source_picture_list pool;
// One block buffer per row, made at the row's first render: only that row's thread writes it.
image block_buf[4];
// Shared by all rows: loaded by init, and only read while rendering.
image round_mask;
bool mask_usable = false;
// Atomic because rows may render on different threads and the message should appear once per init.
std::atomic<int> alfa_logged{0};

void defaults() {
  live = picblock_params{};
  // Time slots count up from 0, so -1 matches none of them and the first render cuts a new block.
  live.block_slot = -1;
  const int32_t v[12] = {20, 60, 20, 60, 160, 120, 0, 0, 1, 255, 200, 32};
  std::memcpy(live.v, v, sizeof v);
  live.keep_bg = 1;
  live.col_r = live.col_g = live.col_b = 255;
}

// Loaded lines may set a value to 0; this keeps such values usable as divisors and remainders.
int32_t at_least1(int32_t v) { return v < 1 ? 1 : v; }
// The remainder is taken before the conversion to float, so the sine stays smooth however large
// the time has grown. The period must be at least 1.
double wave(int64_t t, int64_t period) {
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(t % period)) / period);
}

void init() {
  alfa_logged = 0;
  // Drops the mask of an earlier init, so a repeated init does not leak it.
  img_free(&round_mask);
  round_mask = image{};
  // The mask must load, be of kind 1 and hold at least 320 * 320 = 102400 pixels; otherwise round
  // blocks take the opaque branch in new_block.
  mask_usable = img_load("picblock/round.tga", &round_mask, -1, -1) == 0 && round_mask.kind == 1 &&
                int64_t{round_mask.width} * round_mask.height >= int64_t{kRound} * kRound;
  if (!mask_usable) log_msg("picblock: no usable round mask, round blocks get a hard edge");
}

// Render reads the buffers, the mask and the list without a lock, so no row may be rendering while
// this runs. Each row's buffer is made again at its next render.
void release() {
  for (image& b : block_buf) img_free(&b);
  img_free(&round_mask);
  mask_usable = false;
  pic_list_release(&pool);
}

// The soft edge: a ramp up to the middle and back, across the columns or down the rows.
void soft_edge(image* block, uint8_t down) {
  const int32_t n = down ? block->height : block->width;
  // Starts at zero, so the middle-to-end fill may leave the last element of an odd size
  // transparent.
  uint8_t ramp[kBlockMax] = {};
  const int32_t half = n / 2;
  // Both halves are filled from the outside in. For 6 columns, half is 3 and the ramp reads 0, 85,
  // 170, 170, 85, 0. For a size of 1 half is 0, so the loop and its division never run.
  for (int32_t i = 0; i < half; ++i) ramp[i] = ramp[2 * half - 1 - i] = static_cast<uint8_t>(i * 255 / half);
  uint8_t* px = block->pixels;
  // Only the fourth byte of each pixel, its alpha, is replaced; the colours from the scaler stay.
  for (int32_t y = 0; y < block->height; ++y)
    for (int32_t x = 0; x < block->width; ++x)
      px[(int64_t{y} * block->width + x) * 4 + 3] = ramp[down ? y : x];
}

// Needs a picture of at least 2 x 2 pixels and a buffer of kBlockMax by kBlockMax, both checked by
// render. The pixels stay in the row's buffer and the geometry in the parameters, so later frames
// of the slot can paste the same block again.
void new_block(picblock_params* p, image* buf, const image& pic, int64_t t, int64_t slot) {
  const int64_t W = pic.width, H = pic.height;
  int32_t bw = kRound, bh = kRound;
  if (!p->round) {
    // With the defaults, the width is 20 plus a remainder by 20, so 20 to 39 for a non-negative
    // random number, and the height 60 to 119.
    bw = at_least1(p->v[0]) + eng_rand() % at_least1(p->v[2]);
    bh = at_least1(p->v[1]) + eng_rand() % at_least1(p->v[3]);
  }
  // Loaded settings can reach 100000, far beyond the buffer.
  bw = bw > kBlockMax ? kBlockMax : bw;
  bh = bh > kBlockMax ? kBlockMax : bh;
  const double s = std::sin(6.283185306 * static_cast<double>(static_cast<float>(t % 7000)) / 7000.0);
  // The cut is the block size plus a fixed addition plus a swing over 7 seconds. With a swing
  // setting of 100 the first two terms run from 50 - 50 = 0 to 50 + 50 = 100. A cut larger than
  // the block is shrunk into it.
  const int64_t cw = static_cast<int64_t>(p->v[6] / 2 + s * (p->v[6] / 2) + (int64_t{p->v[4]} + bw));
  const int64_t chh = static_cast<int64_t>(p->v[7] / 2 + s * (p->v[7] / 2) + (int64_t{p->v[5]} + bh));
  // At least one column of the picture is left over, so the remainder below never divides by zero:
  // a picture 2 wide gives a cut of 1.
  p->cut_w = static_cast<int32_t>(cw < W - 1 ? (cw < 1 ? 1 : cw) : W - 1);
  p->cut_h = static_cast<int32_t>(chh < H - 1 ? (chh < 1 ? 1 : chh) : H - 1);
  // The offset stays below W - cut_w, which keeps the whole rectangle inside the picture.
  p->cut_x = static_cast<int32_t>(eng_rand() % (W - p->cut_w));
  p->cut_y = static_cast<int32_t>(eng_rand() % (H - p->cut_h));
  // A view of the row's buffer, not an owner. Its rows are packed bw pixels apart, not kBlockMax,
  // so anyone reading the buffer needs the stored block size.
  image block{};
  block.kind = 2;
  block.width = bw;
  block.height = bh;
  block.pixels = buf->pixels;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(pic.pixels) + int64_t{p->cut_y} * W + p->cut_x;
  img_scale_bilinear_opaque(reinterpret_cast<uint32_t*>(block.pixels), bw, bh, src, p->cut_w,
                            p->cut_h, static_cast<int32_t>(W));
  // A round block without a usable mask skips the soft edge as well and ends up opaque with square
  // corners.
  if (p->round && mask_usable) {
    img_alpha_from_grey8(&block, &round_mask, 1);
    // The exchange returns the earlier value, so just one thread sees 0 and writes the message.
    if (alfa_logged.exchange(1) == 0) log_msg("alfa");
  } else if (!p->round && p->shad) {
    soft_edge(&block, p->shad_dir);
  } else {
    img_set_alpha(&block, 255);
  }
  // Marks the slot as served; until it changes, render reuses this block.
  p->block_slot = static_cast<int32_t>(slot);
  p->block_w = bw;
  p->block_h = bh;
}

void render(picblock_params* p, int32_t row, uint32_t* f) {
  uint32_t* keep = row >= 0 && row < 4 ? frame_pool.frame_chan[row] : nullptr;
  // The kept frame comes first and clearing second, so with both switches on the frame starts
  // black and the kept pictures are lost.
  if (p->keep_bg && keep) row_bands_copy_pixels(f, keep, screen_width, screen_height);
  if (p->clear_bg) gfx_clear(f);
  image pic{};
  image* buf = row >= 0 && row < 4 ? &block_buf[row] : nullptr;
  // Allocated once at the largest size, so no later block needs another allocation. If it fails,
  // this frame shows no block and the next render tries again.
  if (buf && !buf->pixels) img_alloc32(buf, kBlockMax, kBlockMax);
  if (buf && buf->pixels && pic_fetch(&pool, row, p->photo, &pic) && pic.kind == 2 &&
      pic.width >= 2 && pic.height >= 2) {
    const int64_t t = eng_time_ms;
    const int64_t v9 = at_least1(p->v[8]);
    // With slots of 100 ms, a time of 250 gives slot 2 and phase 50.
    const int64_t slot = t / v9, phase = t % v9;
    // Without fading a block is pasted once, in the first frame of its slot, and stays visible
    // only through the kept background. Fading changes the opacity over time, so the block is
    // pasted in every frame.
    if (p->fade_pic || slot != p->block_slot) {
      const int32_t a = p->v[11] / 2;
      // The wave adds 0 to twice a on top of the base: a base of 100 with a size of 32 runs from
      // 100 to 132. The default base of 255 stays at 255 after the clamp.
      int64_t alpha = static_cast<int64_t>(a + a * wave(t, at_least1(p->v[10])) + p->v[9]);
      alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
      if (p->fade_pic) {
        const int64_t half = v9 / 2 < 1 ? 1 : v9 / 2;
        // Rises over the first half of the slot and falls over the second. With 100 ms slots,
        // phases 25 and 75 both give half the opacity.
        alpha = phase < half ? alpha * phase / half : alpha - (phase - half) * alpha / half;
        alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
      }
      // Must run before the placement below, which reads the cut and block sizes it stores.
      if (slot != p->block_slot) new_block(p, buf, pic, t, slot);
      const int64_t W = pic.width, H = pic.height;
      // The picture may have changed since the block was cut, by a key or a mixer input of another
      // size, so the cut is limited again to keep the divisors below at 1 or more.
      const int64_t cw = p->cut_w < W - 1 ? p->cut_w : W - 1, chh = p->cut_h < H - 1 ? p->cut_h : H - 1;
      const int64_t bw = p->block_w > kBlockMax ? kBlockMax : p->block_w;
      const int64_t bh = p->block_h > kBlockMax ? kBlockMax : p->block_h;
      // Maps the cut's position within its free range to the screen: in a picture 1000 wide, a cut
      // of 200 at 400 lands on a 1280-wide screen at 400 * 1280 / 800 = 640. It is then moved back
      // by half the block if round, by a quarter if not.
      int64_t x = int64_t{p->cut_x} * screen_width / (W - cw);
      int64_t y = int64_t{p->cut_y} * screen_height / (H - chh);
      x -= p->round ? bw / 2 : bw >> 2;
      y -= p->round ? bh / 2 : bh >> 2;
      // In a slot already served, this view shows the pixels an earlier frame left in the buffer.
      image block{};
      block.kind = 2;
      block.width = static_cast<int32_t>(bw);
      block.height = static_cast<int32_t>(bh);
      block.pixels = buf->pixels;
      if (bw > 0 && bh > 0)
        gfx_blit(f, static_cast<int32_t>(x), static_cast<int32_t>(y), -1, -1, &block, 0, 0, 1, 0,
                 static_cast<uint8_t>(alpha));
    }
  }
  // Stored after the paste, so the next frame starts from this one and the blocks pile up.
  if (p->keep_bg && keep) row_bands_copy_pixels(keep, f, screen_width, screen_height);
}

// Message 12: rings around the block (nothing in the engine sends it).
void rings(const picblock_params* p, uint32_t* f) {
  // Only list entries qualify: a mixer input has no entry whose size could be read here.
  if (!p->overlay || p->photo < 0 || p->photo >= pool.count) return;
  const image* pic = pool.items[p->photo];
  const int64_t W = pic->width, H = pic->height;
  // Both differences are divisors below.
  if (W - p->cut_w < 1 || H - p->cut_h < 1) return;
  const int64_t t = eng_time_ms;
  // The same placement as in render for a block that is not round.
  const int64_t x0 = int64_t{screen_width} * p->cut_x / (W - p->cut_w) - (p->block_w >> 2);
  const int64_t y0 = int64_t{screen_height} * p->cut_y / (H - p->cut_h) - (p->block_h >> 2);
  const int64_t x1 = x0 + p->block_w, y1 = y0 + p->block_h;
  // Swings between 1 and 17, the number of rings drawn; each lies 8 pixels outside the one before.
  const double m = 8 * std::sin(6.283185306 * static_cast<double>(static_cast<float>(t % 3000)) / 3000.0) + 9;
  const uint8_t colour[3] = {p->col_r, p->col_g, p->col_b};
  for (int32_t i = 0; i < m; ++i) {
    const double o = p->ring_level *
                     std::sin(6.283185306 * static_cast<double>(static_cast<float>((t + 32 * i) % 4444)) / 4444.0);
    gfx_rect_aa(f, static_cast<int32_t>(x0 - 8 * i - 1), static_cast<int32_t>(y0 - 8 * i - 1),
                static_cast<int32_t>(x1 + 8 * i + 1), static_cast<int32_t>(y1 + 8 * i + 1), colour,
                static_cast<uint8_t>(static_cast<int64_t>(o) & 255));
  }
}

void input(picblock_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  if (in->key == 'Q') p->photo = pic_step_down(p->photo, pool.count);
  if (in->key == 'W') p->photo = pic_step_up(p->photo, pool.count);
}

// Ties a saved key to a one-byte field and its upper bound, so save and load share one table.
struct byte_line {
  const char* key;
  size_t offset;
  int32_t hi;
};
// The order here is the order of the saved lines. Load matches by key, so rows may move, but a
// renamed key makes lines saved before go unread.
const byte_line kBytes[] = {{"overlay", offsetof(picblock_params, overlay), 1},
                            {"keep_bg", offsetof(picblock_params, keep_bg), 1},
                            {"clear_bg", offsetof(picblock_params, clear_bg), 1},
                            {"shad", offsetof(picblock_params, shad), 1},
                            {"shad_dir", offsetof(picblock_params, shad_dir), 1},
                            {"round", offsetof(picblock_params, round), 1},
                            {"fade_pic", offsetof(picblock_params, fade_pic), 1},
                            {"col_r", offsetof(picblock_params, col_r), 255},
                            {"col_g", offsetof(picblock_params, col_g), 255},
                            {"col_b", offsetof(picblock_params, col_b), 255}};
// Valid for one-byte fields only: a wider one in the table would be saved and loaded by its first
// byte alone.
uint8_t* byte_at(picblock_params* p, size_t off) { return reinterpret_cast<uint8_t*>(p) + off; }

void save(picblock_params* p, src_line_writer write) {
  if (!write) return;
  pic_index_save(&pool, p->photo, "photo", write);
  char line[40];
  for (int i = 0; i < 12; ++i) {
    // Keys count from 1 while the array counts from 0: v[0] is saved as "v1".
    std::snprintf(line, sizeof line, "v%d,%d", i + 1, p->v[i]);
    write(line);
  }
  for (const byte_line& b : kBytes) {
    std::snprintf(line, sizeof line, "%s,%d", b.key, *byte_at(p, b.offset));
    write(line);
  }
}

// Handles one line per call. A key that matches nothing is ignored and leaves the settings as they
// are.
void load(picblock_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "photo")) {
    // The lower limit of -4 lets a saved mixer input come back.
    pic_index_load(&pool, value, -4, &p->photo, "Picblock: image %s not found");
    return;
  }
  for (int i = 0; i < 12; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "v%d", i + 1);
    if (!std::strcmp(key, name)) {
      // The limits are wider than the sliders', 0 included, which is why the render code guards
      // its divisors and sizes itself.
      p->v[i] = str_atoi_clamped(value, 0, 100000);
      return;
    }
  }
  for (const byte_line& b : kBytes)
    if (!std::strcmp(key, b.key)) {
      *byte_at(p, b.offset) = static_cast<uint8_t>(str_atoi_clamped(value, 0, b.hi));
      return;
    }
}

gui_window panel1{}, panel2{};
// The sliders write straight into the live block, so the panel does not reach a separate block
// passed in with a message.
gui_w_slider sliders[12] = {
    pic_bar("wid", 1, 512, &live.v[0]),   pic_bar("hei", 1, 512, &live.v[1]),
    pic_bar("rndw", 1, 512, &live.v[2]),  pic_bar("rndh", 1, 512, &live.v[3]),
    pic_bar("w+", 1, 512, &live.v[4]),    pic_bar("h+", 1, 512, &live.v[5]),
    pic_bar("w+sn", 0, 1000, &live.v[6]), pic_bar("h+sn", 0, 1000, &live.v[7]),
    pic_bar("spd", 1, 1000, &live.v[8]),  pic_bar("alfa", 0, 255, &live.v[9]),
    pic_bar("atim", 1, 2000, &live.v[10]), pic_bar("aamp", 0, 255, &live.v[11])};
gui_w_toggle keep_w = PIC_TOGGLE(&live.keep_bg, "keep bg");
gui_w_toggle fade_w = PIC_TOGGLE(&live.fade_pic, "fade pic");
gui_w_toggle shad_w = PIC_TOGGLE(&live.shad, "shad");
gui_w_toggle shadir_w = PIC_TOGGLE(&live.shad_dir, "shadir");
gui_w_toggle clear_w = PIC_TOGGLE(&live.clear_bg, "clear bg");
gui_w_toggle round_w = PIC_TOGGLE(&live.round, "round");
void pic_step(int32_t i) {
  // From 0 or a mixer input this goes to the last picture, or to -1 when the list is empty.
  if (i == 0) live.photo = live.photo - 1 < 0 ? pool.count - 1 : live.photo - 1;
  else if (pool.count > 0) live.photo = (live.photo + 1) % pool.count;
}
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
gui_w_buttons step_w{2, pic_step, step_items};
gui_w_number photo_w{"", -4, 0, &live.photo, -1, "^HELP^", -1};
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},   {GUI_W_SLIDER, 6, 0, &sliders[1]},
    {GUI_W_SLIDER, 11, 0, &sliders[2]},  {GUI_W_SLIDER, 16, 0, &sliders[3]},
    {GUI_W_SLIDER, 21, 0, &sliders[4]},  {GUI_W_SLIDER, 26, 0, &sliders[5]},
    {GUI_W_SLIDER, 31, 0, &sliders[6]},  {GUI_W_SLIDER, 36, 0, &sliders[7]},
    {GUI_W_SLIDER, 41, 0, &sliders[8]},  {GUI_W_SLIDER, 41, 10, &sliders[9]},
    {GUI_W_SLIDER, 36, 10, &sliders[10]}, {GUI_W_SLIDER, 31, 10, &sliders[11]},
    {GUI_W_TOGGLE, 1, 10, &keep_w},      {GUI_W_TOGGLE, 1, 12, &fade_w},
    {GUI_W_TOGGLE, 1, 14, &shad_w},      {GUI_W_TOGGLE, 1, 16, &shadir_w},
    {GUI_W_TOGGLE, 1, 18, &clear_w},     {GUI_W_TOGGLE, 1, 20, &round_w},
    {GUI_W_BUTTONS, 20, 10, &step_w},    {GUI_W_NUMBER, 20, 11, &photo_w},
    {-1, 0, 0, nullptr}};
}  // namespace

int picblock_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  // Reset, the panel and message 12 work on the live block even when the context brings its own.
  auto* p = ctx->params ? static_cast<picblock_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: init(); break;
    case SRC_MSG_RESET: {
      defaults();
      uint32_t* work = ctx->row < 4 ? pe_work_frame(ctx->row) : nullptr;
      if (work) std::memset(work, 0, size_t(screen_width) * screen_height * 4);
      break;
    }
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
      // The list may have grown since the last build, so the number field's limit is refreshed; an
      // empty list gives -1, which leaves only the mixer inputs.
      photo_w.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "PICBLOCK", layout);
      break;
    case SRC_MSG_12:
      if (ctx->frame && *ctx->frame) rings(&live, *ctx->frame);
      break;
    case SRC_MSG_SHUTDOWN: release(); break;
    case SRC_MSG_POOL_READY: pic_list_collect(&pool, kGroup, pic_filter_none); break;
    case SRC_MSG_POOL_ADD: pic_list_pool_add(&pool, ctx, pic_filter_none); break;
    default: break;
  }
  // Filled in after every message, handled or not, so the caller can find the live block and its
  // size at any time.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void picblock_pool_release() { release(); }

// Null until the row's first render has made its buffer. The pointer belongs to this source, and
// its pixels are gone after a release.
const image* picblock_block_buffer(int32_t row) {
  return row >= 0 && row < 4 && block_buf[row].pixels ? &block_buf[row] : nullptr;
}

// picliner: a group of lines sweeps the frame, each copying the matching column (or band of
// rows) of a picture into the row's kept background, as a line scanner reveals a page.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/pe_kernels.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
// Serves as the picture folder and as the cache group, so collecting skips the pictures this
// source loaded itself.
constexpr const char* kGroup = "picliner";

// v1 is the number of lines and v2 the sweep time; v3 to v5 are the period, size and delay per
// line of the swing; v6 shifts all lines and v7 spaces them. v8 and v9 are the period and range of
// the picture's drift, with v9_m, v9_s and v9_a setting its delay per line. v10 to v13 are the
// opacity's base, period, size and delay per line. Times are in milliseconds.
struct picliner_params {
  int32_t photo;
  int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9, v9_m, v9_s, v9_a, v10, v11, v12, v13;
  uint8_t keep_bg, hor, ver, dirh, dirv;
};
picliner_params live;
source_picture_list pool;

void defaults(int32_t row) {
  // Acts on the live block alone; of the row, only its work frame is cleared.
  live = picliner_params{};
  live.v1 = 16;
  live.v2 = 1000;
  live.v3 = 1;
  live.v4 = 200;
  live.v8 = 1;
  live.v9_s = 1;
  live.v10 = 255;
  live.v11 = 1000;
  live.v12 = 128;
  live.keep_bg = 1;
  live.hor = 1;
  if (row >= 0 && row < 4 && pe_work_frame(row))
    std::memset(pe_work_frame(row), 0, size_t(screen_width) * size_t(screen_height) * 4);
}

// sin(2 pi (v mod P) / P); a period a loaded line set to 0 acts as 1.
double wave(int64_t v, int32_t period) {
  const int64_t P = period < 1 ? 1 : period;
  // Delays per line can make v negative; the remainder is then negative too, and the sine stays
  // periodic.
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(v % P)) / P);
}
int64_t wrap(int64_t v, int64_t n) {
  // The remainder takes the sign of v: for -1 and 5 it is -1, which becomes 4. n must be positive.
  const int64_t r = v % n;
  return r < 0 ? r + n : r;
}

void render(const picliner_params* p, int32_t row, uint32_t* f) {
  const int32_t W = screen_width, H = screen_height;
  const size_t bytes = size_t(W) * size_t(H) * 4;
  // Leaves before the kept frame is read or written, so what it holds survives while the list is
  // empty.
  if (pool.count == 0) {
    gfx_clear(f);
    return;
  }
  // An index outside the list draws no lines; the kept background still passes through.
  const image* pic = p->photo >= 0 && p->photo < pool.count ? pool.items[p->photo] : nullptr;
  uint32_t* keep = row >= 0 && row < 4 ? frame_pool.frame_chan[row] : nullptr;
  if (p->keep_bg && keep) std::memcpy(f, keep, bytes);
  const int64_t t = eng_time_ms;
  if (pic && pic->pixels && pic->width > 0 && pic->height > 0 && p->v1 > 0) {
    const int64_t wP = pic->width, hP = pic->height;
    const int64_t v2 = p->v2 < 1 ? 1 : p->v2;
    // The first pass draws columns moving sideways, the second bands moving up or down. With both
    // switches on, the bands go over the columns.
    for (int pass = 0; pass < 2; ++pass) {
      if (!(pass == 0 ? p->hor : p->ver)) continue;
      const int64_t L = pass == 0 ? W : H;
      for (int32_t i = 0; i < p->v1; ++i) {
        const double h = static_cast<double>(p->v9_a / 2);
        // An extra delay between 0 and v9_a, the same for all lines of a frame. It stretches and
        // shrinks the time lag between neighbouring lines.
        const int64_t a = static_cast<int64_t>(h + h * wave(t, p->v9_s));
        const double s = wave(t - int64_t{i} * (p->v9_m + a), p->v8);
        int64_t ox = 0, oy = 0;
        // A picture as wide as the screen drifts up and down, any other sideways. The offset runs
        // from 0 to 2 * A: with 400 spare rows and v9 at 512, A is 200 and the drift covers all
        // 400. A smaller picture makes A negative.
        if (wP == W) {
          const int64_t A = (int64_t{p->v9} * (hP - H)) / 1024;
          oy = static_cast<int64_t>(static_cast<double>(A) + s * static_cast<double>(A));
        } else {
          const int64_t A = (int64_t{p->v9} * (wP - W)) / 1024;
          ox = static_cast<int64_t>(static_cast<double>(A) + s * static_cast<double>(A));
        }
        const int64_t base = int64_t{i} * p->v7 + p->v6 + ((t % v2) * L) / v2;
        const double swing = static_cast<double>(p->v4 / 2);
        // The swing adds 0 to v4 pixels, and each line follows the one before it by v5 ms.
        const int64_t pos = static_cast<int64_t>(static_cast<double>(base) + swing +
                                                 wave(t - int64_t{i} * p->v5, p->v3) * swing);
        // Lines past the far edge come back in at the start.
        const int64_t q = pos % L;
        // Runs from v10 to v10 + v12 before the clamp: 100 and 128 give 100 to 228, while the
        // defaults stay at 255 throughout.
        const double level = p->v10 + static_cast<double>(p->v12 / 2) +
                             wave(t - int64_t{i} * p->v13, p->v11) * static_cast<double>(p->v12 / 2);
        const int64_t oi = static_cast<int64_t>(level);
        const uint8_t o = static_cast<uint8_t>(oi < 0 ? 0 : oi > 255 ? 255 : oi);
        if (pass == 0) {
          const int64_t X = p->dirh ? W - 1 - q : q;
          if (X < 0 || X >= W) continue;
          // One column over the full height. The source column is wrapped, so a picture narrower
          // than the screen repeats across it.
          gfx_blit_layer(f, static_cast<int32_t>(X), 0, 1, H, pic, static_cast<int32_t>(wrap(ox + X, wP)),
                         static_cast<int32_t>(wrap(oy, hP)), 1, 0, o);
        } else {
          // Bands mirror as the columns do.
          const int64_t Y = p->dirv ? H - 1 - q : q;
          // A band is 11 rows high, so it counts as visible while at least one of its rows is in
          // the frame.
          if (Y <= -11 || Y >= H) continue;
          const int64_t sy = oy + Y;
          // Unlike columns, bands do not wrap in the picture: one whose rows lie fully above or
          // below it, or which the offset pushes off sideways, is skipped.
          if (sy >= hP || sy + 11 <= 0 || ox >= wP || -ox >= W) continue;
          // A negative offset moves the target instead of the source: -100 draws from screen
          // column 100 with picture column 0.
          gfx_blit_layer(f, static_cast<int32_t>(ox < 0 ? -ox : 0), static_cast<int32_t>(Y), W, 11, pic,
                         static_cast<int32_t>(ox > 0 ? ox : 0), static_cast<int32_t>(sy), 1, 0, o);
        }
      }
    }
  }
  // Each frame adds its lines to the kept one, which is how the picture fills in as they sweep.
  if (p->keep_bg && keep) std::memcpy(keep, f, bytes);
}

void input(picliner_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  // These steps stay within the list, since this source draws no mixer inputs.
  if (in->key == 'Q') p->photo = pic_list_step_down(p->photo, pool.count);
  if (in->key == 'W') p->photo = pic_list_step_up(p->photo, pool.count);
}

// Carries no field width: the table an entry stands in decides whether four bytes or one are read
// and written, so a field must go in the table of its type.
struct int_line {
  const char* key;
  size_t offset;
};
// The key is the field's own name, so renaming a field also changes its saved key.
#define PL(k) {#k, offsetof(picliner_params, k)}
// In the order of the saved lines; the bytes follow the picture.
const int_line kInts[] = {PL(v1),   PL(v2),   PL(v3),   PL(v4),  PL(v5),  PL(v6),  PL(v7),  PL(v8),
                          PL(v9),   PL(v9_m), PL(v9_s), PL(v9_a), PL(v10), PL(v11), PL(v12), PL(v13)};
// keep_bg is the one entry that load limits to 0 or 1.
const int_line kBytes[] = {PL(hor), PL(ver), PL(dirh), PL(dirv), PL(keep_bg)};
#undef PL
uint8_t* at(picliner_params* p, size_t off) { return reinterpret_cast<uint8_t*>(p) + off; }

void save(picliner_params* p, src_line_writer write) {
  if (!write) return;
  char line[48];
  for (const int_line& l : kInts) {
    int32_t v;
    // Copied bytewise, because the field is reached through a byte pointer and an offset.
    std::memcpy(&v, at(p, l.offset), 4);
    std::snprintf(line, sizeof line, "%s,%d", l.key, v);
    write(line);
  }
  pic_index_save(&pool, p->photo, "photo", write);
  for (const int_line& l : kBytes) {
    std::snprintf(line, sizeof line, "%s,%d", l.key, *at(p, l.offset));
    write(line);
  }
}

void load(picliner_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "photo")) {
    // The name is tried first, so a picture whose cache name is all digits is still found by name.
    pic_index_load_name_first(&pool, value, &p->photo, "Picliner: image %s not found");
    return;
  }
  for (const int_line& l : kInts)
    if (!std::strcmp(key, l.key)) {
      // Zero is let through although several sliders start at 1; render and wave raise such
      // periods to 1.
      const int32_t v = str_atoi_clamped(value, 0, 100000);
      std::memcpy(at(p, l.offset), &v, 4);
      return;
    }
  for (const int_line& l : kBytes)
    if (!std::strcmp(key, l.key)) {
      // Values other than keep_bg keep only their low byte: 256 is stored as 0 and 257 as 1.
      const int32_t hi = l.offset == offsetof(picliner_params, keep_bg) ? 1 : 100000;
      *at(p, l.offset) = static_cast<uint8_t>(str_atoi_clamped(value, 0, hi) & 0xff);
      return;
    }
}

gui_window panel1{}, panel2{};
// These bind to the live block, so dragging one takes effect in the next render that uses it.
gui_w_slider sliders[] = {
    pic_bar("cnt", 1, 64, &live.v1, 3),     pic_bar("spd", 1, 10000, &live.v2, 3),
    pic_bar("sin", 1, 20000, &live.v3, 3),  pic_bar("sam", 0, 640, &live.v4, 3),
    pic_bar("sml", 0, 2000, &live.v5, 3),   pic_bar("x+", 1, 4000, &live.v6, 3),
    pic_bar("x+*", 1, 20000, &live.v7, 3),  pic_bar("tps", 1, 20000, &live.v8, 3),
    pic_bar("pos", 0, 512, &live.v9, 3),    pic_bar("m", 0, 2000, &live.v9_m, 2),
    pic_bar("s", 1, 20000, &live.v9_s, 2),  pic_bar("a", 0, 2000, &live.v9_a, 2),
    pic_bar("al", 0, 255, &live.v10, 2),    pic_bar("at", 1, 20000, &live.v11, 2),
    pic_bar("aa", 0, 255, &live.v12, 2),    pic_bar("mm", 0, 10000, &live.v13, 2)};
gui_w_toggle toggles[] = {PIC_TOGGLE(&live.keep_bg, "keep bg"), PIC_TOGGLE(&live.hor, "hor"),
                          PIC_TOGGLE(&live.ver, "ver"), PIC_TOGGLE(&live.dirh, "dirH"),
                          PIC_TOGGLE(&live.dirv, "dirV")};
void step_button(int32_t i) { picliner_photo_step(i); }
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
gui_w_buttons step_w{2, step_button, step_items};
// The row starting with -1 ends the table and must stay last.
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 1, 0, &sliders[0]},    {GUI_W_SLIDER, 5, 0, &sliders[1]},   {GUI_W_SLIDER, 9, 0, &sliders[2]},
    {GUI_W_SLIDER, 13, 0, &sliders[3]},   {GUI_W_SLIDER, 17, 0, &sliders[4]},  {GUI_W_SLIDER, 21, 0, &sliders[5]},
    {GUI_W_SLIDER, 25, 0, &sliders[6]},   {GUI_W_SLIDER, 29, 0, &sliders[7]},  {GUI_W_SLIDER, 33, 0, &sliders[8]},
    {GUI_W_SLIDER, 37, 0, &sliders[9]},   {GUI_W_SLIDER, 40, 0, &sliders[10]}, {GUI_W_SLIDER, 43, 0, &sliders[11]},
    {GUI_W_SLIDER, 21, 12, &sliders[12]}, {GUI_W_SLIDER, 24, 12, &sliders[13]}, {GUI_W_SLIDER, 27, 12, &sliders[14]},
    {GUI_W_SLIDER, 30, 12, &sliders[15]}, {GUI_W_TOGGLE, 1, 10, &toggles[0]},  {GUI_W_TOGGLE, 1, 12, &toggles[1]},
    {GUI_W_TOGGLE, 1, 14, &toggles[2]},   {GUI_W_TOGGLE, 1, 16, &toggles[3]},  {GUI_W_TOGGLE, 1, 18, &toggles[4]},
    {GUI_W_BUTTONS, 20, 10, &step_w},     {-1, 0, 0, nullptr}};
}  // namespace

// "prev" (0) from the first picture goes to the last; "next" (1) wraps; an empty list stays.
void picliner_photo_step(int32_t index) {
  if (index == 0) live.photo = live.photo - 1 < 0 ? pool.count - 1 : live.photo - 1;
  else if (pool.count > 0) live.photo = (live.photo + 1) % pool.count;
  // On an empty list "prev" has just produced -1; this brings the index back to 0.
  if (pool.count == 0) live.photo = 0;
}

int picliner_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<picliner_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: {
      // The last three values skip comment lines, keep the picture's own size and turn 8-bit
      // pictures into 32-bit ones. The last matters because list-file pictures are appended
      // without the 32-bit test that the other ways in apply.
      const pic_list_file file{kGroup, "picliner_list", "picliner error access %s", "picliner error load %s", 1, 0, 1};
      pic_list_load(&pool, file, kGroup);
      break;
    }
    case SRC_MSG_RESET: defaults(ctx->row); break;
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
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel1, &panel2, "BLACK", layout); break;
    case SRC_MSG_POOL_ADD: pic_list_pool_add(&pool, ctx, pic_filter_none); break;
    // Shutdown and the collecting of cached pictures are handled here by the shared code; other
    // messages pass without effect.
    default: pic_list_message(&pool, msg, kGroup, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

// Does the same as the shutdown message. The entries must not be in use by a render, which reads
// them without a lock.
void picliner_pool_release() { pic_list_release(&pool); }

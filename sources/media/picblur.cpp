// The "picblur" procedure: its messages, the parameter block's reset, the tick that moves the
// animations, and the parameter lines it writes and reads.
#include "sources/media/picblur.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "sources/media/media_panels.h"

picblur_params picblur_live;
int32_t picblur_scale_wid[picblur_rows];
int32_t picblur_scale_hei[picblur_rows];

namespace {
template <typename T>
T clampv(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rows beyond the per-row arrays become -1, which callers test with row >= 0 before indexing.
int32_t row_of(const source_ctx* ctx) { return ctx->row < picblur_rows ? ctx->row : -1; }

// The row's stored view pointer, so the next tick keeps a position set from a line or a key.
void store_view_pointer(int32_t row, float px, float py) {
  if (row < 0 || row + 3 >= 8) return;
  // Scales by the last pixel, so 1.0 stays on the screen: at a width of 1920, 0.5 is stored as 959
  // and 1.0 as 1919.
  app_input.view_x[row + 3] = static_cast<int32_t>(static_cast<float>(screen_width - 1) * px);
  app_input.view_y[row + 3] = static_cast<int32_t>(static_cast<float>(screen_height - 1) * py);
}

// Exchanges what is kept per row outside the parameter blocks. The hold must travel too, or a
// later release would drop the reference on the wrong record.
void swap_rows(const source_ctx* ctx) {
  const int32_t a = ctx->swap_first, b = ctx->swap_second;
  if (a >= picblur_rows || b >= picblur_rows) return;
  std::swap(picblur_scale_wid[a], picblur_scale_wid[b]);
  std::swap(picblur_scale_hei[a], picblur_scale_hei[b]);
  std::swap(picblur_row_hold[a], picblur_row_hold[b]);
  // Work frames are exchanged by pointer, and only between rows 0..3.
  if (a < 4 && b < 4) {
    mem_swap_ptr(frame_pool.frame_work[a], frame_pool.frame_work[b]);
  }
}

template <typename T>
void rotate_one(T* a, int32_t n) {
  // Saved first because the loop overwrites it; going downwards, {1, 2, 3} becomes {3, 1, 2}.
  const T last = a[n - 1];
  for (int32_t i = n - 2; i >= 0; --i) a[i + 1] = a[i];
  a[0] = last;
}

// Rows 0..n-1 are about to move one place down (the last to row 0): the per-row values, the
// hold among them, move with their blocks. Every row of the source gets the message; the
// first of them turns the values, once.
void rotate_rows(const source_ctx* ctx) {
  const int32_t n = ctx->rotate_four ? 4 : 3;
  if (ctx->row >= n) return;
  for (int32_t r = 0; r < ctx->row; ++r) {
    const int32_t s = source_rows[r].source;
    if (s >= 0 && s < src_registry_count && source_registry[s].proc == picblur_proc) return;
  }
  rotate_one(picblur_scale_wid, n);
  rotate_one(picblur_scale_hei, n);
  rotate_one(picblur_row_hold, n);
  rotate_one(frame_pool.frame_work, n);
}
}  // namespace

// Fills a block with defaults and starts it on the first picture. The row matters beyond the block
// itself: its picture hold is dropped and its work frame blackened. Pass -1 to leave both alone.
void picblur_reset(picblur_params* p, int32_t row) {
  std::memset(p, 0, sizeof *p);
  p->index = -1;
  picblur_pic_select(p, row, 0);
  if (picblur_count == 0) p->index = 0;
  p->bank = picblur_count > 0 ? picblur_pics[0].bank : 0;
  p->reload = 1;
  p->pos_x = p->pos_y = 0.5f;
  p->rot_speed = 128;
  p->blur = 64;
  p->color_cut = 7;
  p->red = p->green = p->blue = 1;
  p->scale = 255;
  p->work_scale = 255;
  // No record has index -1, so the work picture can't be taken for one already made from the
  // chosen picture.
  p->work_index = -1;
  p->work_row = static_cast<uint8_t>(row < 0 ? 0 : row);
  p->scale_anim_time = 1000;
  p->gif_speed = 128;
  if (row >= 0 && row < 4 && frame_pool.frame_work[row])
    std::memset(frame_pool.frame_work[row], 0,
                static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
}

// Advances position, rotation and either the GIF or the scale animation by the elapsed time steps.
// It draws nothing and only leaves values in the block.
void picblur_tick(source_ctx* ctx) {
  auto* p = static_cast<picblur_params*>(ctx->params);
  if (ctx->input && screen_width > 0 && screen_height > 0) {
    p->pos_x = static_cast<float>(ctx->input->mouse_x) / static_cast<float>(screen_width);
    p->pos_y = static_cast<float>(ctx->input->mouse_y) / static_cast<float>(screen_height);
  }
  const int32_t n = ctx->time_step;
  // Adding step by step rounds to float each time, so one tick of n steps gives the same result as
  // n ticks of one. At speed 128 a step adds 128 * 0.000078125 / 20 = 0.0005.
  for (int32_t i = 0; i < n; ++i)
    p->rot_pos = static_cast<float>(static_cast<double>(p->rot_pos) + p->rot_speed * 0.000078125 / 20);
  const picblur_pic* pic = p->index >= 0 && p->index < picblur_count ? &picblur_pics[p->index] : nullptr;
  if (pic && pic->is_gif && pic->frame_count > 0) {
    // At speed 128 a step adds 1/64 of a frame, so a frame lasts 64 steps. The position keeps
    // growing and only the frame number wraps: 10.5 with 4 frames shows frame 2.
    p->gif_pos = static_cast<float>(static_cast<double>(p->gif_pos) +
                                    static_cast<double>(n) * p->gif_speed * 0.0001220703125);
    p->gif_frame = static_cast<int32_t>(static_cast<int64_t>(p->gif_pos) % pic->frame_count);
    return;
  }
  if (p->scale_anim) {
    // The start time is taken once when the animation begins; the else branch below clears the
    // flag so that switching it on again starts from the full scale.
    if (!p->anim_running) {
      p->anim_running = 1;
      p->anim_start = eng_time_ms;
    }
    // At least 2, so that the half period below is never zero and can be divided by.
    const int64_t T = clampv(p->scale_anim_time, 2, 99999);
    const int64_t h = T / 2;
    int64_t t = (static_cast<int64_t>(eng_time_ms) - p->anim_start) % T;
    // The remainder is negative when the start lies ahead of the clock; this brings it back into
    // 0..T-1.
    if (t < 0) t += T;
    // Folds the second half back, giving a there-and-back sweep: with T = 1000, t = 501 becomes
    // 498 and 999 becomes 0.
    if (t > h) t = T - 1 - t;
    // Runs from scale at t = 0 to scale_anim_min + 1 at t = h. With scale 255, minimum 55 and h =
    // 500, t = 250 gives 255 - 199 * 250 / 500 = 156. The 64-bit product can't overflow.
    p->anim_scale = static_cast<int32_t>(p->scale - (int64_t{p->scale} - p->scale_anim_min - 1) * t / h);
  } else {
    p->anim_running = 0;
  }
}

// Writes the block as "key,value" lines for picblur_load_line. Switches are bare keys written only
// when they differ from the picblur_reset defaults, so loading expects a freshly reset block.
void picblur_save(source_ctx* ctx) {
  auto* p = static_cast<picblur_params*>(ctx->params);
  if (!ctx->write_line) return;
  char line[300];
  auto put = [&](const char* fmt, auto v) {
    std::snprintf(line, sizeof line, fmt, v);
    ctx->write_line(line);
  };
  const char* name = p->index >= 0 && p->index < picblur_count ? picblur_pics[p->index].name : "";
  put("pic,%s", name);
  put("pos_x,%f", static_cast<double>(p->pos_x));
  put("pos_y,%f", static_cast<double>(p->pos_y));
  // Must precede scale_wid and scale_hei, because reading "scale" back sets both to 0.
  put("scale,%d", p->scale);
  const int32_t row = row_of(ctx);
  put("scale_wid,%d", row >= 0 ? picblur_scale_wid[row] : 0);
  put("scale_hei,%d", row >= 0 ? picblur_scale_hei[row] : 0);
  put("scale_anim,%d", p->scale_anim);
  put("scale_anim_time,%d", p->scale_anim_time);
  put("scale_anim_min,%d", p->scale_anim_min);
  put("shift_size,%d", p->shift_size);
  put("rand_size,%d", p->rand_size);
  put("rot_size,%d", p->rot_size);
  put("rot_pos,%f", static_cast<double>(p->rot_pos));
  put("rot_speed,%d", p->rot_speed);
  put("gif_speed,%d", p->gif_speed);
  put("blur,%d", p->blur);
  if (p->blur_flash) ctx->write_line("blur_flash");
  if (p->fire) ctx->write_line("fire");
  if (p->flash) ctx->write_line("flash");
  put("color_cut,%d", p->color_cut);
  put("color_cut_type,%d", p->color_cut_type);
  if (p->color_cut_rand) ctx->write_line("color_cut_rand");
  if (!p->red) ctx->write_line("red_off");
  if (!p->green) ctx->write_line("green_off");
  if (!p->blue) ctx->write_line("blue_off");
}

// Applies one line to the block. Keys are matched exactly, case included, and an unknown key is
// ignored.
void picblur_load_line(source_ctx* ctx) {
  auto* p = static_cast<picblur_params*>(ctx->params);
  if (!ctx->line) return;
  char key[64], value[512];
  picblur_field(ctx->line, key, sizeof key, 0, ',');
  picblur_field(ctx->line, value, sizeof value, 1, ',');
  const int32_t row = row_of(ctx);
  auto is = [&](const char* k) { return std::strcmp(key, k) == 0; };
  if (is("load")) {
    // Lines from outside (OSC, MIDI) may carry a "load"; their names stay in the data folders.
    char name[256];
    // The value is itself blank-separated: field 0 gives the key letter and field 1 the file name,
    // which is what gets checked.
    str_field(value, name, sizeof name, 1, ' ', 0);
    if (!file_name_is_confined(name)) {
      log_fmt("Picblur: refused path %s", name);
      return;
    }
    picblur_pic_add_line(value);
    return;
  }
  if (is("pic")) {
    // The first record whose name or label matches wins, so with duplicates the earlier one is
    // chosen.
    for (int32_t i = 0; i < picblur_count; ++i)
      if (std::strcmp(picblur_pics[i].name, value) == 0 || std::strcmp(picblur_pics[i].label, value) == 0) {
        picblur_pic_select(p, row, i);
        return;
      }
    log_fmt("Picblur: image %s not found", value);
    return;
  }
  const int32_t num = str_atoi(value);
  const float fl = static_cast<float>(std::atof(value));
  if (is("pos_x")) p->pos_x = fl;
  else if (is("pos_y")) {
    p->pos_y = fl;
    // Stores both coordinates, so a pos_x line has to come before its pos_y line, as picblur_save
    // writes them.
    store_view_pointer(row, p->pos_x, p->pos_y);
  }
  // Values outside the drawing's ranges would index its tables past their ends.
  else if (is("shift_size")) p->shift_size = clampv(num, -99, 99);
  else if (is("rand_size")) p->rand_size = clampv(num, 0, 999);
  else if (is("rot_size")) p->rot_size = clampv(num, 0, 999);
  else if (is("blur")) p->blur = clampv(num, 0, 127);
  else if (is("color_cut")) p->color_cut = clampv(num, 0, 7);
  else if (is("color_cut_type")) p->color_cut_type = clampv(num, 0, 2);
  else if (is("rot_pos")) p->rot_pos = fl;
  else if (is("rot_speed")) p->rot_speed = clampv(num, 0, 999);
  else if (is("gif_speed")) p->gif_speed = clampv(num, 0, 255);
  else if (is("scale")) {
    p->scale = clampv(num, 0, 255);
    // A new scale makes the work picture stale; these values and the zeroed row sizes drop what
    // was remembered of it.
    p->work_scale = 255;
    p->work_index = -1;
    if (row >= 0) picblur_scale_wid[row] = picblur_scale_hei[row] = 0;
  } else if (is("scale_wid")) {
    if (row >= 0) picblur_scale_wid[row] = num;
  } else if (is("scale_hei")) {
    if (row >= 0) picblur_scale_hei[row] = num;
  } else if (is("scale_anim")) {
    p->scale_anim = static_cast<uint8_t>(num);
    // Restarts the sweep from the full scale even when the animation is already running.
    p->anim_start = eng_time_ms;
  } else if (is("scale_anim_time")) p->scale_anim_time = clampv(num, 2, 99999);
  else if (is("scale_anim_min")) p->scale_anim_min = clampv(num, 0, 255);
  else if (is("blur_flash")) p->blur_flash = 1;
  else if (is("fire")) p->fire = 1;
  else if (is("flash")) p->flash = 1;
  else if (is("color_cut_rand")) p->color_cut_rand = 1;
  else if (is("red_off")) p->red = 0;
  else if (is("green_off")) p->green = 0;
  else if (is("blue_off")) p->blue = 0;
}

// Single entry point for the host's messages; only the low byte of msg selects one. Messages that
// work on the row's block are skipped when there is none.
int picblur_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = static_cast<picblur_params*>(ctx->params);
  const int32_t row = row_of(ctx);
  switch (msg & 255) {
    case SRC_MSG_INIT: picblur_banks_load(); break;
    case SRC_MSG_RESET:
      // The row's copy is about to be replaced by the live block: its hold goes first.
      picblur_pic_release(row);
      // Resets the live block, not ctx->params.
      picblur_reset(&picblur_live, row);
      break;
    case SRC_MSG_TICK: if (p) picblur_tick(ctx); break;
    case SRC_MSG_INPUT: if (p) picblur_input(ctx); break;
    case SRC_MSG_RENDER: if (p) picblur_render(ctx); break;
    case SRC_MSG_SAVE: if (p) picblur_save(ctx); break;
    case SRC_MSG_LOAD_LINE: if (p) picblur_load_line(ctx); break;
    case SRC_MSG_CLOSE: picblur_pic_release(row); break;
    case SRC_MSG_ROW_COPIED:
      // The copy takes its own reference on its next render.
      if (p) p->reload = 1;
      // Set directly, not through picblur_pic_release, so no record's user count changes here.
      if (row >= 0) picblur_row_hold[row] = -1;
      break;
    case SRC_MSG_ROW_SWAP:
      // Makes the next render fetch the picture again after the row has changed places.
      if (p) p->reload = 1;
      swap_rows(ctx);
      break;
    case SRC_MSG_ROW_ROTATE:
      if (p) p->reload = 1;
      rotate_rows(ctx);
      break;
    case SRC_MSG_BUILD_PANEL: picblur_build_panels(ctx); break;
    case SRC_MSG_POOL_ADD: picblur_pool_add(ctx->pool_kind, ctx->pool_item); break;
    default: break;
  }
  // Reported after every message, so the host learns the live block and its size whichever message
  // comes first.
  ctx->live_block = &picblur_live;
  ctx->block_size = static_cast<int32_t>(sizeof picblur_live);
  return 0;
}

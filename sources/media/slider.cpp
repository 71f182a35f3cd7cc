// slider: one bank per row as a slide show. The tick decodes at most the two pictures a row
// needs; the render only copies and blends them.
#include "sources/media/slider.h"

#include <cstdio>
#include <cstring>

#include "core/midi_controls.h"
#include "core/globals.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "mixer/mix_kernels.h"

namespace {
// The block that a reset initialises and that slider_proc publishes through ctx. It also stands in
// for the row's block when a message brings no params.
slider_params live;

slider_params* params_of(source_ctx* ctx) {
  return ctx && ctx->params ? static_cast<slider_params*>(ctx->params) : &live;
}

// Zero is a valid bank and a valid picture index, so "none" has to be written as -1 after the
// block is zeroed.
void reset(slider_params* p) {
  *p = slider_params{};
  p->bank = -1;
  p->scroll = 1;
  p->cur_index = -1;
  p->next_index = -1;
}

// A slot owns its pixels only while its index is set.
void empty_slot(image* img, int32_t* index) {
  // An index of -1 means the pixels are not owned, so they are dropped without being freed.
  if (*index != -1) img_free(img);
  *img = image{};
  *index = -1;
}

// Unlike empty_slot this frees nothing: after a row copy the pixels still belong to the other row,
// and freeing them here would leave that row with dangling pointers.
void forget_slots(slider_params* p) {
  p->cur = image{};
  p->next = image{};
  p->cur_index = -1;
  p->next_index = -1;
}

// On failure the slot stays empty with index -1, so the next tick that wants this picture tries to
// load it again.
bool load_slot(image* img, int32_t* index, int32_t pic) {
  empty_slot(img, index);
  if (pic < 0 || pic >= slider_pic_count) return false;
  if (img_load(slider_pics[pic].path, img, -1, -1) != 0 || !img->pixels) {
    img_free(img);
    *img = image{};
    return false;
  }
  if (img->kind == 1) img_grey8_to_rgb32(img);
  // Tested after the grey conversion, so a grey picture that has become kind 2 is fitted too. The
  // render accepts kind 2 only.
  if (img->kind == 2) img_fit_screen_width(img);
  if (!img->pixels) {
    *img = image{};
    return false;
  }
  *index = pic;
  return true;
}

// The C++ remainder takes the sign of v, so a negative one is moved up: wrap(-1, 5) gives 4. n
// must be positive.
int32_t wrap(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Starts the new bank at time 0 and running. Both slots are emptied, so no picture of the old bank
// is shown while the next tick loads the new ones.
void choose_bank(slider_params* p, int32_t bank) {
  empty_slot(&p->cur, &p->cur_index);
  empty_slot(&p->next, &p->next_index);
  p->bank = bank;
  p->time_ms = 0;
  p->paused = 0;
}

// The count test also protects slider_tick, which divides by the cycle length and by the count.
bool playable(int32_t bank) {
  return bank >= 0 && bank < slider_bank_count && slider_banks[bank].has_pictures &&
         slider_banks[bank].count > 0;
}

// W x H rows of a picture from row `top`, clipped to the picture, into the frame.
void copy_rows(uint32_t* dst, const image& src, int32_t top) {
  const int32_t W = screen_width, H = screen_height;
  const int32_t w = src.width < W ? src.width : W;
  const uint32_t* s = reinterpret_cast<const uint32_t*>(src.pixels);
  for (int32_t y = 0; y < H; ++y) {
    const int32_t sy = top + y;
    // Frame rows with no picture row behind them keep what the frame already held.
    if (sy < 0 || sy >= src.height) continue;
    std::memcpy(dst + static_cast<int64_t>(y) * W, s + static_cast<int64_t>(sy) * src.width,
                static_cast<size_t>(w) * 4);
  }
}
}  // namespace

// Turns the clock into a slot and a phase, then makes cur and next hold the matching pictures.
// With still 3000, cross 1000 and five pictures, S is 4000 and L 20000; time 9500 gives position 2
// at phase 1500, with position 3 as successor. A paused row still gets its pictures loaded.
void slider_tick(slider_params* p, int32_t elapsed_ms, int32_t row) {
  if (!playable(p->bank)) return;
  const slider_bank& b = slider_banks[p->bank];
  const int32_t S = slider_slot_ms(b);  // never 0: both times may be 0
  const int64_t L = int64_t{S} * b.count;
  if (!p->paused) p->time_ms = wrap(int64_t{p->time_ms} + elapsed_ms + p->step_add_ms, L);
  // A paused clock may hold a value from a line outside the cycle: phase and slot stay in range.
  const int64_t t = wrap(p->time_ms, L);
  p->phase_ms = static_cast<int32_t>(t % S);
  p->still_ms = b.still_ms;
  p->cross_ms = b.cross_ms;
  const int64_t n = t / S + p->pic_offset;
  // The offset can push n below zero or past the end; wrap brings it back, so -1 in a bank of five
  // means position 4.
  const int32_t c = wrap(n, b.count);
  const int32_t next_pos = (c + 1) % b.count;
  const int32_t i = slider_pic_at(p->bank, c, row);
  // A random bank is reshuffled as a new picture comes in early in its slot. The shuffle keeps
  // position c, so i stays valid, but the successor may change: next is emptied and j is read only
  // afterwards.
  if (b.rand && i != p->cur_index && p->phase_ms < b.cross_ms) {
    slider_shuffle(p->bank, c, row);
    empty_slot(&p->next, &p->next_index);
  }
  const int32_t j = slider_pic_at(p->bank, next_pos, row);
  if (i != p->cur_index) {
    // The usual step forward: the successor is already decoded, so its pixels move to cur. The old
    // cur is freed first, and next is then cleared without a free because cur now owns those
    // pixels.
    if (p->next_index != -1 && p->next_index == i) {
      empty_slot(&p->cur, &p->cur_index);
      p->cur = p->next;
      p->cur_index = p->next_index;
      p->next = image{};
      p->next_index = -1;
    } else if (!load_slot(&p->cur, &p->cur_index, i)) {
      return;
    }
  }
  // In a bank of one picture j equals i, and each slot decodes its own copy.
  if (p->next_index != j && !load_slot(&p->next, &p->next_index, j)) return;
}

// Without a bank the frame is cleared; with a bank but a missing picture the frame is left as it
// was.
void slider_render(const slider_params* p, uint32_t* F, int32_t row) {
  if (!F) return;
  if (p->bank == -1) {
    gfx_clear(F);
    return;
  }
  if (p->cur_index == -1 || p->next_index == -1) return;
  if (!p->cur.pixels || !p->next.pixels || p->cur.kind != 2 || p->next.kind != 2) return;
  const int32_t H = screen_height;
  const int32_t h = p->cur.height, h2 = p->next.height;
  const int32_t S = p->still_ms + p->cross_ms < 1 ? 1 : p->still_ms + p->cross_ms;
  int32_t phase = p->phase_ms;
  if (phase < 0) phase = 0;
  if (phase >= S) phase = S - 1;
  int32_t oc = 0, on = 0;
  // Without scrolling a tall picture is centred. With it, cur pans down over the whole slot:
  // height 1200 on a 600 line screen, halfway through the slot, starts at row 300. The successor
  // enters at row 0, just where it starts once it becomes cur, so the picture does not jump.
  if (p->scroll == 0) {
    oc = h > H ? (h - H) / 2 : 0;
    on = h2 > H ? (h2 - H) / 2 : 0;
  } else if (h > H) {
    oc = static_cast<int32_t>(int64_t{h - H} * phase / S);
  }
  copy_rows(F, p->cur, oc);
  if (phase < p->still_ms) return;
  const int32_t cross = p->cross_ms > 0 ? p->cross_ms : 1;
  // Runs from 0 towards 255 over the crossing: still 3000, cross 1000 and phase 3500 give 500 *
  // 255 / 1000 = 127.
  int32_t level = static_cast<int32_t>(int64_t{phase - p->still_ms} * 255 / cross);
  if (level > 255) level = 255;
  // The successor's W x H block, read in place when it needs no offset.
  const int64_t pixels = int64_t{screen_width} * H;
  const uint32_t* N = reinterpret_cast<const uint32_t*>(p->next.pixels) +
                      static_cast<int64_t>(on) * p->next.width;
  // The mix kernels get one run of screen width x height pixels, so the successor must have the
  // same row length and enough rows below the offset.
  if (p->next.width != screen_width || h2 - on < H) return;  // fitted pictures always match
  switch (slider_banks[p->bank < 0 || p->bank >= slider_bank_count ? 0 : p->bank].transition) {
    case 0:
      mix_blend_frames(F, N, level, pixels);
      break;
    case 1:
      mix_add_frames(F, N, level, pixels);
      break;
    case 2:
      // The table is built for this row before the blend that is given the same row number.
      mix_lumakey_table_build(row, 0);
      mix_blend_lumakey(row, F, N, level, pixels);
      break;
    default:
      break;
  }
}

namespace {
void controller_input(slider_params* p, const input_record* in, int32_t row) {
  if (p->bank < 0 || p->bank >= slider_bank_count || row < 0 || row > 3) return;
  // The knobs change the bank itself, so every row on it follows.
  slider_bank& b = slider_banks[p->bank];
  if (in->knob_changed[row][0]) {
    // One knob unit is 25 ms. The sum is made in 64 bits and clamped before it is narrowed, so a
    // large delta cannot overflow.
    const int64_t v = int64_t{b.still_ms} + int64_t{in->knob_delta[row][0]} * 25;
    b.still_ms = static_cast<int32_t>(v < 0 ? 0 : v > 86400000 ? 86400000 : v);
  }
  if (in->knob_changed[row][1]) {
    const int64_t v = int64_t{b.cross_ms} + int64_t{in->knob_delta[row][1]} * 100;
    // Steps of 100 ms, never below 100 here, although the list file may set a crossing of 0.
    b.cross_ms = static_cast<int32_t>(v < 100 ? 100 : v > 86400000 ? 86400000 : v);
  }
  if (!midi_touchpad_targets(row)) return;
  // The result is added to the clock on every tick: value 63 gives 0, lower values speed the show
  // up, and 70 gives -35, which slows it or runs it backwards.
  if (midi_control_changed("midi_touchpad_x"))
    p->step_add_ms = 315 - 5 * midi_control_value("midi_touchpad_x");
  if (midi_control_changed("midi_touchpad_y")) {
    const int32_t v = midi_control_value("midi_touchpad_y");
    // Two ranges set the offset and 49 to 79 leave it alone: 47 gives 0, 48 gives 1, and 80 gives
    // 1 again.
    if (v <= 48) p->pic_offset = v - 47;
    if (v >= 80) p->pic_offset = v - 79;
  }
}

void input(slider_params* p, const input_record* in, int32_t row) {
  if (!in) return;
  if (in->kind == 4) {
    controller_input(p, in, row);
    return;
  }
  if (in->kind != 2) return;
  const uint8_t k = in->key;
  if (!in->ctrl) {
    int32_t bank = -1;
    if (k >= '0' && k <= '9') bank = k - '0';
    else if (k >= 'A' && k <= 'Z') bank = 10 + k - 'A';
    // Pressing the key of the current bank does nothing, so the show is not restarted; keys of
    // banks without pictures are ignored.
    if (bank >= 0 && playable(bank) && bank != p->bank) choose_bank(p, bank);
    if (k == 0x20) p->paused = p->paused ? 0 : 1;
    return;
  }
  if (!in->left_ctrl || p->bank < 0 || p->bank >= slider_bank_count) return;
  slider_bank& b = slider_banks[p->bank];
  // The three transition keys change the shared bank and so every row playing it; V changes this
  // row only.
  if (k == 'C') b.transition = 0;
  else if (k == 'S') b.transition = 1;
  else if (k == 'L') b.transition = 2;
  else if (k == 'V') p->scroll = p->scroll ? 0 : 1;
}

// The bank line has to come before time and paused, because choose_bank resets both. SRC_MSG_SAVE
// writes them in that order.
void load_line(slider_params* p, const char* line) {
  if (!line) return;
  char name[32], value[128];
  str_field_keep_case(line, 0, name, sizeof name);
  str_field_keep_case(line, 1, value, sizeof value);
  if (std::strcmp(name, "bank") == 0) {
    if (std::strcmp(value, "<none>") == 0) {
      p->bank = -1;
      return;
    }
    const int32_t b = str_atoi(value);
    if (playable(b)) choose_bank(p, b);
  } else if (std::strcmp(name, "time") == 0) {
    p->time_ms = str_atoi(value);
  } else if (std::strcmp(name, "paused") == 0) {
    p->paused = static_cast<uint8_t>(str_atoi(value));
  } else if (std::strcmp(name, "scroll") == 0) {
    p->scroll = static_cast<uint8_t>(str_atoi(value));
  }
}
}  // namespace

slider_params* slider_live_block() { return &live; }

void slider_slots_empty(slider_params* p) {
  empty_slot(&p->cur, &p->cur_index);
  empty_slot(&p->next, &p->next_index);
}

int slider_proc(int32_t msg, source_ctx* ctx) {
  slider_params* p = params_of(ctx);
  const int32_t row = ctx ? ctx->row : 0;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      slider_banks_load();
      break;
    case SRC_MSG_RESET:
      reset(&live);
      break;
    case SRC_MSG_TICK:
      slider_tick(p, ctx->time_step, row);
      break;
    case SRC_MSG_INPUT:
      input(p, ctx->input, row);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame) {
        slider_render(p, *ctx->frame, row);
        // Stored after the render, so the preview shows the finished blend.
        slider_preview_store(row, *ctx->frame);
      }
      break;
    case SRC_MSG_SAVE: {
      if (!ctx->write_line) break;
      char line[64];
      if (p->bank == -1) std::snprintf(line, sizeof line, "bank,<none>");
      else std::snprintf(line, sizeof line, "bank,%d", p->bank);
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "time,%d", p->time_ms);
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "paused,%d", p->paused);
      ctx->write_line(line);
      std::snprintf(line, sizeof line, "scroll,%d", p->scroll);
      ctx->write_line(line);
      break;
    }
    case SRC_MSG_LOAD_LINE:
      load_line(p, ctx->line);
      break;
    case SRC_MSG_CLOSE:
      empty_slot(&p->cur, &p->cur_index);
      empty_slot(&p->next, &p->next_index);
      break;
    case SRC_MSG_ROW_COPIED:
      // The copy shares the other row's pixels: it loads its own on the next tick.
      forget_slots(p);
      break;
    case SRC_MSG_ROW_ROTATE:
      // The block moves with its row and keeps owning its pictures.
      break;
    case SRC_MSG_SHUTDOWN:
      // Rows are not closed at the end of a run: release the pictures they still hold.
      for (int32_t r = 0; r < 5; ++r) {  // not the spare row and the exchange buffer: copies
        mixer_row& m = source_rows[r];
        if (m.source < 0 || m.source >= src_registry_count || !m.params) continue;
        // Only a row run by this source holds a slider_params, so the check must come before the
        // cast.
        if (source_registry[m.source].proc != slider_proc) continue;
        auto* q = reinterpret_cast<slider_params*>(m.params);
        empty_slot(&q->cur, &q->cur_index);
        empty_slot(&q->next, &q->next_index);
      }
      slider_banks_free();
      break;
    case SRC_MSG_ROW_SWAP:
      // The random orders are kept by row number in the picture table, outside the blocks, so they
      // have to be exchanged separately.
      slider_swap_rows(ctx->swap_first, ctx->swap_second);
      break;
    case SRC_MSG_BUILD_PANEL:
      slider_panel_build(ctx);
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &live;
    ctx->block_size = sizeof live;
  }
  return 0;
}

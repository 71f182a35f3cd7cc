/*
 * Plays the records of btcriver_table against eng_time_ms. btcriver_proc takes the host's
 * messages: INIT loads the table, RESET starts a pass, and RENDER calls btcriver_render, which
 * flashes the records now due, gives each a trail slot if one is free and draws the slots until
 * they expire. After the last record new_pass starts the table over at once and leaves the trails
 * running.
 */
#include "sources/scenes/btcriver/btcriver.h"

#include <algorithm>

#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/rng.h"
#include "gfx/blitters.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gfx/rings.h"
#include "gui/gui_window.h"
#include "platform/plat_midi.h"
#include "sources/pictures/colour_levels.h"
#include "sources/pictures/pic_panel.h"
#include "sources/scenes/btcriver/btcriver_data.h"

btcriver_params btcriver_live;
image btcriver_logo;

namespace {
constexpr int32_t kUnit = 100000000, kHundredth = 1000000;
constexpr int64_t kTrailLife = 5000;
const uint8_t kWhite[3] = {255, 255, 255};

gui_window panel{};  // one panel; the second column shows that there is none
gui_w_slider red_w = pic_bar("  r", 0, 255, &btcriver_live.red, 5);
gui_w_slider green_w = pic_bar("  g", 0, 255, &btcriver_live.green, 5);
gui_w_slider blue_w = pic_bar("  b", 0, 255, &btcriver_live.blue, 5);
const gui_layout_row layout[] = {{GUI_W_SLIDER, 1, 0, &red_w},
                                 {GUI_W_SLIDER, 7, 0, &green_w},
                                 {GUI_W_SLIDER, 13, 0, &blue_w},
                                 {-1, 0, 0, nullptr}};

// A disc of 4 pixels per whole unit, then a ring of a pixel per hundredth.
void amount(uint32_t* f, int32_t x, int32_t y, int32_t a, int32_t opacity) {
  // An amount of 250000000 gives whole 2 and hundredths 50, so a disc of radius 8 and a ring of
  // radius 50.
  const int32_t whole = a / kUnit, hundredths = (a % kUnit) / kHundredth;
  if (whole != 0) gfx_disc_aa(f, x, y, 4 * whole, kWhite, opacity);
  if (hundredths != 0) gfx_ring_alpha(f, x, y, hundredths, kWhite, opacity);
}

// Taking the first record's time as the base makes that record due at 0 ms of the pass, whatever
// time the table starts at.
void new_pass(btcriver_params* p, int32_t now) {
  p->next_record = 0;
  p->start_time = now;
  p->base_time = btcriver_table.count > 0 ? btcriver_table.records[0].time : 0;
}

int32_t clamp_coord(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 24), 1 << 24)); }
}  // namespace

// An earlier picture is freed first, so loading again does not leak its pixels.
void btcriver_logo_load() {
  if (btcriver_logo.pixels) img_free(&btcriver_logo);
  btcriver_logo = image{};
  img_load32("btcriver/logo.tga", &btcriver_logo);
}

void btcriver_midi_open() {
  if (!cfg_has_value("btcriver_midi_out")) return;
  const char* name = cfg_get("btcriver_midi_out");
  if (plat_midi_out_open(name, btcriver_midi_output)) log_msg(". btcriver midi output: %s", name);
  else log_msg("! btcriver midi output %s not found", name);
}

void btcriver_midi_close() { plat_midi_out_close(btcriver_midi_output); }

void btcriver_reset(btcriver_params* p) {
  const int32_t now = eng_time_ms;
  new_pass(p, now);
  std::fill(p->trail, p->trail + btcriver_trail_slots, -1);
  std::fill(p->trail_entry, p->trail_entry + btcriver_trail_slots, 0);
  p->logo_due = now + 1000;
  btcriver_notes_reset(&p->notes);
}

void btcriver_render(btcriver_params* p, int32_t row, uint32_t* f) {
  const int32_t now = eng_time_ms;
  gfx_clear(f);
  btcriver_notes_expire(&p->notes);
  const btcriver_tx* t = btcriver_table.records;
  const int32_t count = t ? btcriver_table.count : 0;
  // Due times in 64 bits: a table may span more seconds than milliseconds fit in 32 bits.
  const int64_t elapsed = int64_t{now} - p->start_time;
  // The index is kept in the parameters, apart from the table, so it is held to the current count
  // before use.
  int32_t i = std::clamp(p->next_record, 0, count);
  for (; i < count; ++i) {
    const btcriver_tx& r = t[i];
    // With a base of 1000, a record of second 1003 with offset 493 is due 3493 ms into the pass.
    const int64_t due = (int64_t{r.time} - p->base_time) * 1000 + r.offset;
    // Stopping at the first record not yet due relies on table order: a later record waits behind
    // it even if its own time has come.
    if (due >= elapsed) break;
    amount(f, r.x, r.y, r.amount_a, 255);
    if (row == 2) btcriver_sonify(&p->notes, &r);
    // With all 64 slots in use the record still flashes, and in row 2 still sounds, but leaves no
    // trail.
    for (int32_t s = 0; s < btcriver_trail_slots; ++s)
      if (p->trail[s] == -1) {
        p->trail[s] = i;
        p->trail_entry[s] = now;
        break;
      }
  }
  for (int32_t s = 0; s < btcriver_trail_slots; ++s) {
    const int32_t j = p->trail[s];
    if (j == -1) continue;
    const int64_t age = int64_t{now} - p->trail_entry[s];
    // An index outside the table, or a negative age after the clock was set back, frees the slot
    // just as expiry does.
    if (j < 0 || j >= count || age >= kTrailLife || age < 0) {
      p->trail[s] = -1;
      continue;
    }
    const btcriver_tx& r = t[j];
    // Falls from 64 through 32 at 2500 ms to 1 at 4999 ms, so a slot still in use does not reach
    // 0.
    const int32_t opacity = static_cast<int32_t>(64 - age * 64 / kTrailLife);
    amount(f, clamp_coord(int64_t{r.x} + age / 100), r.y, r.amount_a, opacity);
    // Both amounts move a pixel per 100 ms, 49 at most. This one starts 50 pixels plus a quarter
    // of left_shift away from the record's place.
    amount(f, clamp_coord(int64_t{r.x} - age / 100 - r.left_shift / 4 - 50), r.y, r.amount_b, opacity);
  }
  if (i >= count) new_pass(p, now);
  else p->next_record = i;
  if (row == 1 && now > p->logo_due) {
    if (btcriver_logo.pixels)
      gfx_blit_add_scaled(f, 0, 0, btcriver_logo.width, btcriver_logo.height, &btcriver_logo, 0, 0, 128);
    // The picture is blended in for this one render. Without a picture the timer and the hit still
    // run.
    p->logo_due = now + 5000 + 10 * eng_rand();
    btcriver_logo_hit(&p->notes);
  }
}

int btcriver_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<btcriver_params*>(ctx->params) : &btcriver_live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT:
      btcriver_load_csv(ctx);
      if (!ctx->init_error) btcriver_midi_open();
      break;
    // RESET prepares btcriver_live even when the context brings its own parameters, while input,
    // render, save and load go through p.
    case SRC_MSG_RESET: btcriver_reset(&btcriver_live); break;
    case SRC_MSG_INPUT:
      if (ctx->input) colour_levels_input(&p->red, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) btcriver_render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: colour_levels_save(&p->red, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) colour_levels_load(&p->red, ctx->line);
      break;
    case SRC_MSG_SHUTDOWN: btcriver_midi_close(); break;
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel, nullptr, "BLACK", layout); break;
    default: break;
  }
  ctx->live_block = &btcriver_live;
  ctx->block_size = static_cast<int32_t>(sizeof btcriver_live);
  return 0;
}

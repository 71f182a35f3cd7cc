/*
 * Starts random launches on a timer and drives the three crossfade generators from the sound
 * spectrum. Each tick runs launchpad_tick, where the two parts are switched separately:
 * random_launch compares engine time with the last launch, and spectrum_bands turns three band
 * sums into generator values. The panel's widgets edit launchpad_live directly, while a tick uses
 * the context's block if it has one. The last launch time and threshold are globals outside the
 * block, so they are shared whichever block a tick reads.
 */
#include "tools/launchpad_tool.h"

#include "control/lp_grid.h"
#include "core/clock.h"
#include "core/rng.h"
#include "core/str.h"
#include "mixer/mixer_state.h"
#include "mixer/transitions/transitions.h"
#include "sources/host/source_host.h"
#include "tools/panel_frame.h"

launchpad_params launchpad_live;
int32_t launchpad_last_launch = 0;
int32_t launchpad_threshold = 0;

namespace {
gui_window window;

// The bands start side by side, at bins 0, 256 and 512 with 256 bins each. Fields not set here
// become zero, so both parts are off and the gains are 0.
void defaults(launchpad_params* p) {
  *p = launchpad_params{};
  p->interval = 10000;
  p->fade = 250;
  p->position[0] = 0;
  p->position[1] = 256;
  p->position[2] = 512;
}

param_gen* fader_gen(int k) {
  param_gen* const gens[3] = {&mix_state.cross_fade_gen, &mix_state.cross_fade2_gen,
                              &mix_state.cross_fade3_gen};
  return gens[k];
}

void random_launch(const launchpad_params& p) {
  // Drawn anew at every tick, not once per launch: with interval 10000 and spread 4000 the
  // threshold can reach 13999, but the first draw below the elapsed time launches. The test on
  // spread avoids a modulo by zero.
  launchpad_threshold = p.interval + (p.spread > 0 ? eng_rand() % p.spread : 0);
  if (eng_time_ms - launchpad_last_launch <= launchpad_threshold) return;
  launchpad_last_launch = eng_time_ms;
  lp_pick_random_record_target();
  // A pending start that also makes the mixer take the snapshot of the outgoing frame.
  if (p.crossfade) mix_transition_request(p.transition, p.fade, 100, 3);
}

void spectrum_bands(const launchpad_params& p) {
  for (int k = 0; k < 3; ++k) {
    const float sum = launchpad_band_sum(p.position[k]);
    // A gain of 0 leaves the generator alone, so its own settings stay in force; it doesn't write
    // a 0.
    if (p.gain[k] == 0) continue;
    // The product loses its fraction and is held to 0..128: gain 50 with sum 1.25 gives 62, gain
    // 200 gives 250 and so 128.
    const int32_t v = eng_clamp(static_cast<int32_t>(static_cast<float>(p.gain[k]) * sum), 0, 128);
    param_gen* g = fader_gen(k);
    // Only the chosen field is written. After a change of target the field driven before keeps its
    // last value.
    switch (p.target[k]) {
      case 0: g->rand = v; break;
      case 1: g->sin = v; break;
      case 2: g->freq = v; break;
      default: break;
    }
  }
}

// ---- panel ----
gui_w_toggle t_random, t_cross, t_fft;
const gui_option transitions[3] = {{"CROSS", ""}, {"ADDSA", ""}, {"BLOOW", ""}};
const gui_option targets[3][3] = {{{"F1 RND", ""}, {"F1 SIN", ""}, {"F1 FRQ", ""}},
                                  {{"F2 RND", ""}, {"F2 SIN", ""}, {"F2 FRQ", ""}},
                                  {{"F3 RND", ""}, {"F3 SIN", ""}, {"F3 FRQ", ""}}};
gui_w_choice c_transition, c_target[3];
gui_w_slider bars[9];
gui_layout_row layout[3 + 1 + 9 + 3 + 1];

void make_layout() {
  static bool made = false;
  if (made) return;
  made = true;
  launchpad_params& p = launchpad_live;
  t_random = tool_toggle(&p.randomize, "randomize~166~#05#~160~~161~", "randomize~166~#01#~162~~163~");
  t_cross = tool_toggle(&p.crossfade, "crossfade~166~#05#~160~~161~", "crossfade~166~#01#~162~~163~");
  t_fft = tool_toggle(&p.fft, "fft~166~#05#~160~~161~", "fft~166~#01#~162~~163~");
  c_transition = gui_w_choice{3, &p.transition, -1, transitions};
  // values, labels, lo and hi are parallel arrays, so a slider added or moved must change at the
  // same index in all four.
  int32_t* const values[9] = {&p.interval, &p.spread, &p.fade, &p.gain[0], &p.gain[1],
                              &p.gain[2], &p.position[0], &p.position[1], &p.position[2]};
  const char* const labels[9] = {"time", "trnd", "fade", "mul1", "mul2", "mul3", "pos1", "pos2", "pos3"};
  const int32_t lo[9] = {100, 1, 100, 0, 0, 0, 0, 0, 0};
  const int32_t hi[9] = {30000, 10000, 5000, 10000, 10000, 10000, 768, 768, 768};
  int k = 0;
  layout[k++] = {GUI_W_TOGGLE, 1, 1, &t_random};
  layout[k++] = {GUI_W_TOGGLE, 15, 1, &t_cross};
  layout[k++] = {GUI_W_TOGGLE, 30, 1, &t_fft};
  layout[k++] = {GUI_W_CHOICE, 7, 13, &c_transition};
  for (int i = 0; i < 9; ++i) {
    bars[i] = tool_slider(values[i], labels[i], lo[i], hi[i], 0, 4, 8, "");
    layout[k++] = {GUI_W_SLIDER, 1 + 5 * i, 3, &bars[i]};
  }
  for (int i = 0; i < 3; ++i) {
    c_target[i] = gui_w_choice{3, &p.target[i], -1, targets[i]};
    layout[k++] = {GUI_W_CHOICE, 18, 13 + i, &c_target[i]};
  }
  // Sixteen rows come before this, so the end mark takes the last of the 17 elements.
  layout[k] = {-1, 0, 0, nullptr};
}
}  // namespace

// Adds 256 bins from position on. Bins outside the spectrum are skipped, so a band past the end
// gives a smaller sum, and with no spectrum the result is 0.
float launchpad_band_sum(int32_t position) {
  const float* s = eng_spectrum();
  float sum = 0.0f;
  if (!s) return sum;
  for (int32_t i = position; i < position + 256; ++i)
    if (i >= 0 && i < sound_spectrum_size) sum += s[i];
  return sum;
}

void launchpad_tick(const launchpad_params* p) {
  if (p->randomize) random_launch(*p);
  if (p->fft) spectrum_bands(*p);
}

int launchpad_proc(int32_t msg, source_ctx* ctx) {
  switch (msg) {
    case SRC_MSG_INIT:
      ctx->tool_flag = 1;
      // Defaults are restored on this message alone; a reset message falls to the default case and
      // keeps the settings.
      defaults(&launchpad_live);
      break;
    case SRC_MSG_TICK:
      // The row's copy when the host hands one, else the live block.
      launchpad_tick(ctx->params ? static_cast<const launchpad_params*>(ctx->params) : &launchpad_live);
      break;
    case SRC_MSG_BUILD_PANEL:
      make_layout();
      src_panel_build(&window, "LAUNCHPAD", layout);
      ctx->panel1 = &window;
      break;
    default:
      break;
  }
  ctx->live_block = &launchpad_live;
  ctx->block_size = sizeof(launchpad_params);
  return 0;
}

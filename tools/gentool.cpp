/*
 * Builds a panel of switches bound directly to the inv and neg fields of the mixer's and
 * post-effect chain's generators, plus a master level slider. The layout is filled at the first
 * panel request and kept, while the post-effect title is fetched through a callback, so it can
 * follow the stage on show. The one-byte block reported for each message holds none of these
 * settings.
 */
#include "tools/gentool.h"

#include <cstdio>

#include "gui/gui_window.h"
#include "mixer/mixer_state.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"
#include "tools/panel_frame.h"

namespace {
uint8_t block;
gui_window windows[2];
char title[40];

// Matches the text widget's callback signature; both arguments are ignored because the title
// depends on gui_pfx_stage alone.
const char* title_text(uintptr_t, uint8_t*) { return generators_title(); }

const char* const inv_off = "#03#inv~166~#05#~160~~161~";
const char* const inv_on = "#03#inv~166~#01#~162~~163~";
const char* const neg_off = "#03#neg~166~#05#~160~~161~";
const char* const neg_on = "#03#neg~166~#01#~162~~163~";

gui_w_slider level;
gui_w_label mixer_label{"MIXER generators"};
gui_w_label mixer_names{"CF~1~    CF~2~    CF~3~    GEN    MOUSE"};
gui_w_toggle mix_inv[5], mix_neg[5];
gui_w_textfn pe_title;
gui_w_label pe_names{"GEN~1~   GEN~2~   GEN~3~   GEN~4~   GEN~5~   GEN~6~"};
gui_w_toggle pe_inv[6], pe_neg[6];
gui_layout_row layout[1 + 2 + 10 + 1 + 1 + 12 + 1];

// The order must match the captions in mixer_names, since make_layout uses the index both to pick
// the generator and to place its column. i must be 0 to 4; it isn't checked.
param_gen* mixer_gen(int i) {
  param_gen* const gens[5] = {&mix_state.cross_fade_gen, &mix_state.cross_fade2_gen,
                              &mix_state.cross_fade3_gen, &mix_state.mix_gen, &mix_state.mouse_gen};
  return gens[i];
}

void make_layout() {
  static bool made = false;
  if (made) return;
  made = true;
  int k = 0;
  level = tool_slider(&mix_state.mix_gen_master_level, "lvl", 0, 127, 0, 3, 8, "");
  layout[k++] = {GUI_W_SLIDER, 38, 1, &level};
  layout[k++] = {GUI_W_LABEL, 1, 1, &mixer_label};
  layout[k++] = {GUI_W_LABEL, 1, 3, &mixer_names};
  for (int i = 0; i < 5; ++i) {
    mix_inv[i] = tool_toggle(&mixer_gen(i)->inv, inv_off, inv_on);
    mix_neg[i] = tool_toggle(&mixer_gen(i)->neg, neg_off, neg_on);
    layout[k++] = {GUI_W_TOGGLE, 1 + 7 * i, 5, &mix_inv[i]};
    layout[k++] = {GUI_W_TOGGLE, 1 + 7 * i, 7, &mix_neg[i]};
  }
  pe_title = gui_w_textfn{};
  pe_title.get = title_text;
  pe_title.help = "";
  layout[k++] = {GUI_W_TEXTFN, 1, 10, &pe_title};
  layout[k++] = {GUI_W_LABEL, 1, 12, &pe_names};
  for (int i = 0; i < 6; ++i) {
    pe_inv[i] = tool_toggle(&pe_live_block.pe_gen_set[i].inv, inv_off, inv_on);
    layout[k++] = {GUI_W_TOGGLE, 1 + 7 * i, 14, &pe_inv[i]};
  }
  for (int i = 0; i < 6; ++i) {
    pe_neg[i] = tool_toggle(&pe_live_block.pe_gen_set[i].neg, neg_off, neg_on);
    layout[k++] = {GUI_W_TOGGLE, 1 + 7 * i, 16, &pe_neg[i]};
  }
  // The rows above fill elements 0 to 26, so the end mark takes the last of the 28.
  layout[k] = {-1, 0, 0, nullptr};
}
}  // namespace

const char* generators_title() {
  // The stage is clamped to 0..3 so that '1' + stage is one digit: -1 gives 1, 2 gives 3, 7 gives
  // 4. The text goes into one static buffer, which the next call overwrites.
  const int32_t stage = gui_pfx_stage < 0 ? 0 : gui_pfx_stage > 3 ? 3 : gui_pfx_stage;
  std::snprintf(title, sizeof title, "POSTEFFECTS %c generators", static_cast<char>('1' + stage));
  return title;
}

int generators_proc(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_BUILD_PANEL) {
    make_layout();
    src_panel_answer(ctx, &windows[0], &windows[1], "GENERATORS", layout);
  }
  ctx->live_block = &block;
  ctx->block_size = 1;
  return 0;
}

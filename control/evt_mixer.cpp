// Mixer, fader and show events: named mixer parameters, fader modes and their histories, the
// master blur, the engine flags, the GL output pass, transitions, overlays and the logo screen.
#include <cstring>

#include "control/evt_apply.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "core/str.h"
#include "glout/glout.h"
#include "mixer/mix_frame.h"
#include "mixer/mix_params.h"
#include "mixer/mixer_state.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/transitions/transitions.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"

// A mixer value is read whole from any line the interpreter takes.
static_assert(mix_param_text_size > rec_line_max);

namespace {
// "fader" 1, "fader2" 2, "fader3" 3, from the event name.
int fader_of(const char* name) {
  if (std::strncmp(name, "fader2", 6) == 0) return 2;
  if (std::strncmp(name, "fader3", 6) == 0) return 3;
  return 1;
}

int history_index(const char* text) { return str_atoi_clamped(text, 0, mix_history_len - 1); }
}  // namespace

// The mixer's own reader of "name,value", so scripts, states and every other road give one
// value for one text. It sets the last recorded copy too, so the change recorder stays quiet.
void evt_mixer(rec_event* ev) { mix_event_value(ev->value); }

void evt_fader(rec_event* ev) {
  char mode[evt_field_size];
  evt_field(ev->value, 0, mode);
  char name[mix_text_len];
  evt_text_copy(name, mode);
  fader_set_mode_n(fader_of(ev->name), name);
}

void evt_fader_param(rec_event* ev) {
  char text[evt_field_size];
  evt_field(ev->value, 0, text);
  fader_refs f = mix_fader(fader_of(ev->name) - 1);
  evt_text_copy(f.state->param, text);
  const int h = ((*f.seq_index % mix_history_len) + mix_history_len - 1) % mix_history_len;
  evt_text_copy(f.param_seq[h], text);
}

void evt_fader_seq(rec_event* ev) {
  char index[evt_field_size], text[evt_field_size];
  evt_field(ev->value, 0, index);
  evt_field(ev->value, 1, text);
  evt_text_copy(mix_fader(fader_of(ev->name) - 1).seq[history_index(index)], text);
}

void evt_fader_param_seq(rec_event* ev) {
  char index[evt_field_size], text[evt_field_size];
  evt_field(ev->value, 0, index);
  evt_field(ev->value, 1, text);
  evt_text_copy(mix_fader(fader_of(ev->name) - 1).param_seq[history_index(index)], text);
}

void evt_blur(rec_event* ev) {
  char text[evt_field_size];
  evt_field(ev->value, 0, text);
  mixer_state& s = mix_state;
  int32_t& pos = s.blur_method_history_pos;
  if (pos < 0 || pos >= mix_history_len) pos = 0;
  evt_text_copy(s.blur_method, text);
  evt_text_copy(s.blur_method_history[pos], text);
  pos = (pos + 1) % mix_history_len;
}

void evt_blur_seq(rec_event* ev) {
  char index[evt_field_size], text[evt_field_size];
  evt_field(ev->value, 0, index);
  evt_field(ev->value, 1, text);
  evt_text_copy(mix_state.blur_method_history[history_index(index)], text);
}

void evt_engine(rec_event* ev) {
  char key[evt_field_size], number[evt_field_size];
  evt_field(ev->value, 0, key);
  evt_field(ev->value, 1, number);
  const auto v = static_cast<uint8_t>(str_atoi(number));
  if (std::strcmp(key, "master_last") == 0) eng_master_last = v;
  else if (std::strcmp(key, "master_with_fx") == 0) eng_master_with_fx = v;
}

void evt_shader(rec_event* ev) {
  source_ctx ctx{};
  ctx.line = ev->value;
  glout_shader_event(&ctx);
}

// The logo screen starts its animation from the beginning each time it comes on; without a
// logo source there is nothing to reset.
void evt_tolvek(rec_event*) {
  mix_logo_screen = mix_logo_screen ? 0 : 1;
  if (!mix_logo_screen || !mix_logo_proc) return;
  source_ctx ctx{};
  ctx.frame = &frame_output;
  mix_logo_proc(SRC_MSG_RESET, &ctx);
}

void evt_scene_fade(rec_event* ev) { mix_event_scene_fade(ev->value); }

void evt_overlay(rec_event* ev) { overlay_event(ev->value); }

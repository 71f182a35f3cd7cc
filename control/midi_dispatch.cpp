// One controller message through the relative knobs, the touch-pad and every consumer.
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "core/midi_controls.h"
#include "core/clock.h"
#include "core/input.h"
#include "control/mix_control.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "sources/host/source_host.h"

namespace {

// The order matters: touchpad_step stores entry b as button b + 1, and apply_button acts on that
// number, so the ninth entry becomes button 9 and picks target 0.
const char* const kButtons[12] = {"midi_touchpad_but1", "midi_touchpad_but2",  "midi_touchpad_but3",
                                  "midi_touchpad_but4", "midi_touchpad_but5",  "midi_touchpad_but6",
                                  "midi_touchpad_but7", "midi_touchpad_but8",  "midi_touchpad_but9",
                                  "midi_touchpad_but10", "midi_touchpad_but11", "midi_touchpad_but12"};

// The MIDI part of the input record, which outlives the dispatch.
struct midi_fields {
  uint8_t cc, value, note;
  uint8_t cc_value[256];
  int8_t knob_delta[4][8];
};
void take_midi(const input_record& in, midi_fields& m) {
  m.cc = in.midi_cc;
  m.value = in.midi_value;
  m.note = in.midi_note;
  std::memcpy(m.cc_value, in.midi_cc_value, sizeof m.cc_value);
  std::memcpy(m.knob_delta, in.knob_delta, sizeof m.knob_delta);
}
void put_midi(input_record& in, const midi_fields& m) {
  in.midi_cc = m.cc;
  in.midi_value = m.value;
  in.midi_note = m.note;
  std::memcpy(in.midi_cc_value, m.cc_value, sizeof m.cc_value);
  std::memcpy(in.knob_delta, m.knob_delta, sizeof m.knob_delta);
  // The changed flags are cleared instead of carried over, so a controller counts as changed only
  // inside its own dispatch, while its value and the knob steps stay readable afterwards.
  std::memset(in.midi_cc_changed, 0, sizeof in.midi_cc_changed);
  std::memset(in.knob_changed, 0, sizeof in.knob_changed);
}

// The first bank that is on and holds c takes it as a signed step (64 is the knob at rest).
bool relative_knob(uint8_t c, uint8_t v) {
  for (int32_t b = 0; b < 4; ++b) {
    const midi_relative_bank_t& k = midi_relative_bank[b];
    // A bank covers eight consecutive controllers: with base 16, controllers 16 to 23 are its
    // knobs 0 to 7.
    if (!k.on || c < k.base || c >= k.base + 8) continue;
    // A value of 65 is one step up and 63 one step down; 0 to 127 gives -64 to 63, which fits the
    // signed byte. The step replaces the knob's previous one and is not added to it.
    app_input.knob_delta[b][c - k.base] = static_cast<int8_t>(static_cast<int32_t>(v) - 64);
    app_input.knob_changed[b][c - k.base] = 1;
    return true;
  }
  return false;
}

// Carries out the button an earlier message left pending, so a press takes effect with the next
// message that reaches touchpad_step, which may be the button's own release.
void apply_button(midi_touchpad_t& t) {
  const uint8_t p = t.pending_button;
  if (p >= 1 && p <= 8) {
    t.mouse_target = -1;
    t.param_target = -1;
  }
  switch (p) {
    case 1: case 2: case 3: case 4: t.mode = p; break;
    // Buttons 5 and 6 each alternate between two modes: from mode 5 button 5 goes to 6, from any
    // other mode it enters 5.
    case 5: t.mode = t.mode == 5 ? 6 : 5; break;
    case 6: t.mode = t.mode == 7 ? 8 : 7; break;
    case 7: t.mode = 9; break;
    case 8: t.mode = 0; break;
    case 9: case 10: case 11: case 12: {
      const int32_t target = p - 9;
      // Repeated presses swap the target between mouse and parameter use, and at most one of the
      // two is set. Button 10 is target 1: the first press sets mouse_target to 1, the second
      // moves it to param_target, the third moves it back.
      if (target == t.mouse_target.load()) {
        t.param_target = target;
        t.mouse_target = -1;
      } else {
        t.mouse_target = target;
        t.param_target = -1;
      }
      // Buttons 9 to 12 give modes 10 to 13, in which pad_axis just stores the raw position.
      t.mode = static_cast<uint8_t>(p + 1);
      break;
    }
    default: break;
  }
  t.pending_button = 0;
}

// The pad as a 640 x 480 mouse, y growing downwards; recorded and handed to the focus.
void pad_mouse(bool x_axis, int32_t w) {
  input_record& in = app_input;
  // The pad's 0 to 127 is stretched over the whole screen: 64 gives x 322 and y 238, 127 gives x
  // 639 and y 0.
  if (x_axis) in.mouse_x = (w * 639) / 127;
  else in.mouse_y = 479 - (w * 479) / 127;
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", in.mouse_x, in.mouse_y);
  // The focus reads the record as a mouse event. midi_dispatch_cc later puts back the frame's own
  // kind and mouse position.
  in.kind = 3;
  rec_insert(eng_time_ms, "mouse_position", text, 1);
  mix_input_to_focus();
}

void pad_axis(bool x_axis, int32_t w) {
  midi_touchpad_t& t = midi_touchpad;
  mixer_state& m = mix_state;
  // Doubling alone would stop at 254, so the top value is mapped to 255 by hand; 64 gives 128.
  const int32_t s = w == 127 ? 255 : 2 * w;
  switch (t.mode) {
    case 1: (x_axis ? m.cross_fade2 : m.cross_fade) = s; break;
    case 2: (x_axis ? m.brightness : m.contrast) = w; break;
    case 3: if (x_axis) m.colorize_color = s; else m.colorize = w; break;
    case 4: (x_axis ? m.blur : m.time_distort) = w; break;
    case 5: pad_mouse(x_axis, w); break;
    case 6: (x_axis ? m.key_down : m.key_up) = s; break;
    case 7: (x_axis ? m.effect_row_pos_add : m.effect_row_start_add) = w; break;
    case 8: if (!x_axis) m.effect_row_size = w; break;
    case 9: if (x_axis) m.cross_fade3 = s; break;
    case 10: case 11: case 12: case 13:
      (x_axis ? t.x : t.y) = static_cast<uint8_t>(w);
      break;
    default: break;
  }
}

// Handles at most one control per message. The early returns set the precedence when names share a
// controller: on/off, x, y, then the buttons in table order.
void touchpad_step() {
  midi_touchpad_t& t = midi_touchpad;
  apply_button(t);
  if (midi_control_changed("midi_touchpad_onoff")) {
    t.active = midi_control_value("midi_touchpad_onoff") != 0 ? 1 : 0;
    return;
  }
  if (t.active && midi_control_changed("midi_touchpad_x")) {
    pad_axis(true, midi_control_value("midi_touchpad_x"));
    return;
  }
  if (t.active && midi_control_changed("midi_touchpad_y")) {
    pad_axis(false, midi_control_value("midi_touchpad_y"));
    return;
  }
  // The buttons work even while the pad is switched off; only the axes depend on t.active.
  for (int32_t b = 0; b < 12; ++b) {
    if (!midi_control_changed(kButtons[b])) continue;
    // A release ends the walk without a button.
    if (midi_control_value(kButtons[b]) > 0) t.pending_button = static_cast<uint8_t>(b + 1);
    return;
  }
}

}  // namespace

void midi_dispatch_cc(uint8_t controller, uint8_t value) {
  // All 8 bits: the mapper binds controls to numbers up to 255, which a replayed line carries.
  const uint8_t c = controller;
  // The frame's own key or mouse event is routed later in the frame: it is kept aside.
  const input_record kept = app_input;
  input_record& in = app_input;
  in.kind = 4;
  in.midi_cc = c;
  in.midi_value = value;
  in.midi_cc_value[c] = value;
  in.midi_cc_changed[c] = 1;
  // A controller claimed by a relative bank skips the touch-pad, but the mixer and the rows below
  // still get it.
  if (!relative_knob(c, value) && midi_touchpad.configured) touchpad_step();
  mix_midi_input();
  for (int32_t row = 0; row < 4; ++row) {
    source_ctx ctx{};
    ctx.input = &app_input;
    src_row_send(row, SRC_MSG_INPUT, &ctx);
  }
  for (int32_t stage = 0; stage < 4; ++stage) {
    source_ctx ctx{};
    ctx.input = &app_input;
    ctx.chain_next = -1;
    src_row_pfx_send(stage, SRC_MSG_INPUT, &ctx);
  }
  midi_fields m;
  // The MIDI fields must be read out before the kept record overwrites them, as that copy predates
  // this message. Other changes the consumers made to the record are dropped.
  take_midi(in, m);
  app_input = kept;
  put_midi(app_input, m);
}

void midi_line_text(char* out, int32_t size, uint8_t controller, uint8_t value) {
  const input_record& in = app_input;
  char control[48];
  const midi_control* named = nullptr;
  // When several controls share a number, the first in table order gives the name.
  for (const midi_control* r = midi_controls; r->name && !named; ++r)
    if (r->cc == controller) named = r;
  if (named) std::snprintf(control, sizeof control, "%s", named->name);
  else std::snprintf(control, sizeof control, "%d", controller);
  const bool mods = in.ctrl || in.alt || in.shift;
  // Controller 20 without a name, value 64, gives "20,64"; with ctrl and left_ctrl set it gives
  // "20,lctrl-64".
  std::snprintf(out, static_cast<size_t>(size), "%s,%s%s%s%s%s%s%d", control, in.left_ctrl ? "lctrl" : "",
                in.right_ctrl ? "rctrl" : "", in.left_alt ? "lalt" : "", in.right_alt ? "ralt" : "",
                in.shift ? "shift" : "", mods ? "-" : "", value);
}

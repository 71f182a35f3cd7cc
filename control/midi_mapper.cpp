// Start-up of the MIDI controls: bindings from the configuration, touch-pad, relative banks.
#include "control/control.h"
#include "control/midi_mapper.h"
#include "control/midi_in.h"
#include "gui/gui_font.h"
#include "core/cfg.h"
#include "core/log.h"

namespace {
const char* const kBanks[4] = {"midi_relative_source1", "midi_relative_source2", "midi_relative_source3",
                               "midi_relative_master"};
}  // namespace

void midi_mapper_init() {
  log_msg("> midi_mapper < init");
  app_midi_queue_clear();
  // A second run in one process starts from the unassigned table too.
  midi_controls_unbind();
  for (midi_control* c = midi_controls; c->name; ++c) {
    if (!cfg_has(c->name)) continue;
    // The value may name another key ("slider"): that key's number, followed once only.
    const char* v = cfg_get(c->name);
    const int32_t n = v && *v && cfg_has(v) ? cfg_get_int(v) : cfg_get_int(c->name);
    c->cc = static_cast<uint8_t>(n);
    c->enabled = 1;
  }
  midi_touchpad_reset();
  lp_redraw_request = 0;
  if (cfg_has("midi_touchpad_on")) {
    midi_touchpad.configured = 1;
    midi_touchpad.mode = 1;
    midi_touchpad.pending_button = 0;
    log_msg("> midi_mapper < touchpad on (%d+%d @ %d)", midi_control_cc("midi_touchpad_x"),
            midi_control_cc("midi_touchpad_y"), midi_control_cc("midi_touchpad_onoff"));
  }
  // A bank takes part only when its key is configured: an unset bank at base 0 would turn
  // controllers 0-7 into knobs.
  for (int32_t b = 0; b < 4; ++b) {
    const midi_control* c = midi_control_find(kBanks[b]);
    if (!c || !c->enabled) continue;
    midi_relative_bank[b].base = c->cc;
    midi_relative_bank[b].on = 1;
  }
  if (midi_launch_device.load() != -1) lp_startup();
}

int32_t midi_reopen_count = 0;

void midi_input_reopen() {
  ++midi_reopen_count;
  log_msg("> midi < reopen");
  app_midi_in_close_all();
  app_midi_in_open_all();
}

void midi_controls_draw(uint32_t* frame) {
  if (!frame) return;
  for (int32_t i = 0; i < midi_control_count; ++i) {
    const midi_control& c = midi_controls[i];
    gui_frame_printf(frame, 0, 8 * i, 0, "%s %d %d", c.name, c.cc, c.enabled);
  }
}

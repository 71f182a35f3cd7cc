#include "control/control_standins.h"

#include <cstring>

#include "core/cfg.h"
#include "core/log.h"
#include "core/str.h"

uint8_t snap_screen_request = 0;
uint8_t snap_state_request = 0;
uint8_t snap_extra_request = 0;
uint8_t overlay_info_on = 0;
key_char_fn key_char_receiver = nullptr;
int32_t midi_reopen_count = 0;

void midi_input_reopen() {
  ++midi_reopen_count;
  log_msg("> midi < reopen");
}

uint8_t midi_touchpad_on = 0;
int32_t midi_touchpad_row = 0;
int32_t midi_dispatch_cc = -1;
int32_t midi_dispatch_value = 0;

int32_t midi_touchpad_targets(int32_t row) { return midi_touchpad_on && midi_touchpad_row == row; }

int32_t midi_control_changed(const char* name) {
  if (!name || midi_dispatch_cc < 0 || !cfg_has_value(name)) return 0;
  return cfg_get_int(name) == midi_dispatch_cc ? 1 : 0;
}

int32_t midi_control_value(const char* name) {
  return midi_control_changed(name) ? midi_dispatch_value : -1;
}

int32_t midi_touchpad_axis[2] = {};

int32_t midi_touchpad_param(int32_t stage, int32_t* field, int32_t code, int32_t lo, int32_t hi) {
  if (code != 76 && code != 77) return 0;
  if (field && midi_touchpad_targets(stage)) {
    const int32_t p = eng_clamp(midi_touchpad_axis[code - 76], 0, 127);
    *field = lo + p * (hi - lo) / 127;
  }
  return 1;
}

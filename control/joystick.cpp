// The joystick as a rate control on the first two faders, and its buttons as triggers.
#include <algorithm>

#include "control/control.h"
#include "core/input.h"
#include "core/log.h"
#include "mixer/mixer_state.h"
#include "platform/plat_video.h"

namespace {
int32_t joy_seen = 0;  // the snapshot held a joystick at the last poll (logged on change)

// A deflection of less than 2048 from the centre is a dead zone; truncation toward zero.
int32_t step_of(int32_t pos) { return (pos - 32767) / 2048; }
}  // namespace

void joy_poll() {
  plat_joy_snapshot s;
  const int present = plat_joy_read(&s);
  if (present != joy_seen) {
    log_msg(present ? "> joystick < joystick found" : "> joystick < joystick gone");
    joy_seen = present;
  }
  if (!present) return;
  mix_state.cross_fade = std::clamp(mix_state.cross_fade - step_of(s.y), 0, 255);
  mix_state.cross_fade2 = std::clamp(mix_state.cross_fade2 + step_of(s.x), 0, 255);
  input_record& in = app_input;
  in.joy_buttons = s.buttons;
  if (in.joy_buttons == in.joy_buttons_prev) return;
  int down = 0, up = 0;
  for (int j = 0; j < 32; ++j) {
    const bool was = (in.joy_buttons_prev >> j) & 1u;
    const bool now = (in.joy_buttons >> j) & 1u;
    if (was && !now) {
      in.joy_button_state[j] = 2;
      ++up;
    } else if (!was && now) {
      in.joy_button_state[j] = 1;
      ++down;
    } else {
      in.joy_button_state[j] = 0;
    }
  }
  if (down) trig_fire(5, trig_test);
  if (up) trig_fire(6, trig_test);
  in.joy_buttons_prev = in.joy_buttons;
}

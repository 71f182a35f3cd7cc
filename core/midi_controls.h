// The named MIDI controls: 107 rows binding a control name (also its configuration key) to a
// controller number, the queries the mixer, post-effects and sources make while a controller
// message is dispatched, the touch-pad state and the four relative-knob banks.
// The controller state itself lives in the input record (`app_input`'s MIDI fields: midi_cc,
// midi_value, midi_note, midi_cc_value, midi_cc_changed, knob_delta, knob_changed).
#pragma once
#include <atomic>
#include <cstdint>

struct midi_control {
  const char* name;
  uint8_t cc;       // 0 until the mapper assigns one
  uint8_t enabled;  // 1 once the mapper found the name in the configuration
};
constexpr int midi_control_count = 107;
// Table order matters: every look-up takes the first matching row. Ended by a null name.
extern midi_control midi_controls[midi_control_count + 1];

// The touch-pad. Render threads read active, x, y and param_target while rows render, so
// those fields are atomic.
struct midi_touchpad_t {
  std::atomic<uint8_t> configured{0};
  std::atomic<uint8_t> active{0};
  uint8_t pending_button = 0;  // 1..12 pressed and not applied yet
  uint8_t mode = 0;            // 0..13
  std::atomic<uint8_t> x{0}, y{0};
  std::atomic<int32_t> mouse_target{-1};  // the row whose source takes the pad as its mouse
  std::atomic<int32_t> param_target{-1};  // the stage whose pad-driven parameters follow it
};
extern midi_touchpad_t midi_touchpad;
// The GUI's and older callers' name for "a touch-pad is configured".
inline std::atomic<uint8_t>& midi_touchpad_on = midi_touchpad.configured;

// Eight consecutive controllers from base are the relative knobs of row 0, 1, 2, 3 (master).
struct midi_relative_bank_t {
  uint8_t base, on;
};
extern midi_relative_bank_t midi_relative_bank[4];

// The row of that exact name, null when the table has none.
midi_control* midi_control_find(const char* name);
// Queries while a message is dispatched: a control is changed when found, enabled and its
// controller's changed flag is set. Targets stay untouched when it is not.
int32_t midi_control_changed(const char* name);
int32_t midi_control_value(const char* name);  // -1 when not changed
void midi_control_read(const char* name, int32_t* target);
void midi_control_read_byte(const char* name, uint8_t* target);
void midi_control_read_255(const char* name, int32_t* target);  // 127 gives 255, else 2 x v
void midi_control_read_255_byte(const char* name, uint8_t* target);
void midi_control_read_range(const char* name, int32_t* target, int32_t lo, int32_t hi);
void midi_control_read_range_byte(const char* name, uint8_t* target, int32_t lo, int32_t hi);
void midi_control_toggle(const char* name, int32_t* flag);
void midi_control_toggle_byte(const char* name, uint8_t* flag);
// Independent of a dispatch.
int32_t midi_control_assigned(const char* name);
int32_t midi_control_cc(const char* name);  // enabled or not; -1 when not found
// The first enabled control on that controller, without its "midi_" prefix; null when none.
const char* midi_control_name_by_cc(int32_t cc);
// Back to the unassigned table (controller 0, disabled); tests and the mapper's start.
void midi_controls_unbind();

// 1 when the pad is active and its mouse target is `row`.
int32_t midi_touchpad_targets(int32_t row);
// Generator codes 76 (pad X) and 77 (pad Y) return 1 and, while the pad is active and steers
// `stage`, store lo + (hi - lo) x axis / 127 into *target; other codes return 0.
int32_t midi_touchpad_param(int32_t stage, int32_t* target, int32_t code, int32_t lo, int32_t hi);
// Touch-pad off, no targets, all banks off.
void midi_touchpad_reset();

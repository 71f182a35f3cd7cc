// The input record: what sources, post-effects and faders read of this frame's keys, mouse
// and MIDI. The shell fills it each frame; the subsystems only read it.
#pragma once
#include <atomic>
#include <cstdint>

struct input_record {
  int32_t kind;  // 1 key released, 2 key pressed, 3 mouse, -1 taken
  uint8_t key;
  int32_t scan;
  uint8_t mask;  // bit 0 Shift, 1 Ctrl, 2 left Ctrl, 3 right Ctrl, 4 Alt, 5 left Alt, 6 right Alt, 7 Win
  uint8_t ctrl, left_ctrl, right_ctrl, alt, left_alt, right_alt;
  uint8_t enter, shift, caps, win;
  int32_t mouse_x, mouse_y;
  int32_t view_x[8], view_y[8];
  uint8_t left, right;
  int32_t view_left[8];
  uint8_t view_right[8];
  int32_t wheel;
  uint8_t middle;
  int32_t view_wheel[8];
  uint8_t view_middle[8];
  // MIDI (kind 4 controller, 5 note), filled by the MIDI dispatch for the message in hand: the
  // last controller, its value, the last note; every controller's value and changed flag; per
  // mixer row 0..3 the signed deltas and changed flags of its eight relative knobs.
  uint8_t midi_cc, midi_value, midi_note;
  uint8_t midi_cc_value[256];
  uint8_t midi_cc_changed[256];
  int8_t knob_delta[4][8];
  uint8_t knob_changed[4][8];
  // Joystick, set by the joystick poll: the button bits of the latest poll and of the one
  // before; per button 1..32 (entry n - 1) 0 unchanged, 1 went down, 2 went up in this frame.
  uint32_t joy_buttons, joy_buttons_prev;
  int32_t joy_button_state[32];
  // The pointer of the replayed mouse lines: the last position a line gave (`line_placed`) and
  // the buttons lines hold down. While a line holds a button it is every view's pointer, as a
  // held live button is, until a line lets go or the live mouse moves over the rows' views.
  int32_t line_x, line_y;
  uint8_t line_placed, line_left, line_right, line_middle;
};
extern input_record app_input;

// The live mouse takes the rows' pointer back from the replayed lines.
inline void input_line_pointer_release(input_record& r) {
  r.line_placed = r.line_left = r.line_right = r.line_middle = 0;
}

struct raw_mouse {
  int32_t x, y, wheel, left, right, middle;
};
extern raw_mouse app_raw_mouse;

extern uint8_t key_trigger_mode;
extern uint8_t app_deactivated;
extern int32_t app_restore_time;
extern int32_t app_drag_view;
extern int32_t app_mouse_area;

// The pending Print Screen key (set by the key hook, served by the frame update).
extern std::atomic<uint8_t> app_print_request;

void app_input_modifiers(uint8_t* ctrl, uint8_t* left_ctrl, uint8_t* right_ctrl, uint8_t* alt,
                         uint8_t* left_alt, uint8_t* shift);

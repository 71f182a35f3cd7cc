// Least stand-ins for engine-shell and control targets that the mixer's key and MIDI commands
// reach before their real owners exist: request flags, the typed-character receiver of the
// key path, and the MIDI input re-open. Tests read them directly.
#pragma once
#include <cstdint>

// Requests taken by the frame update (snapshots) and the information overlay's switches.
extern uint8_t snap_screen_request;
extern uint8_t snap_state_request;
extern uint8_t snap_extra_request;
extern uint8_t overlay_info_on;

// The key path hands every typed character to this receiver while it is set.
using key_char_fn = void (*)(int32_t ch);
extern key_char_fn key_char_receiver;

// Closes every MIDI input and opens it again. Counts the calls until a device layer does it.
extern int32_t midi_reopen_count;
void midi_input_reopen();

// The MIDI mapper's touch pad and named-control queries as the sources ask them while a
// controller message is dispatched to them (the mapper itself comes later).
extern uint8_t midi_touchpad_on;
extern int32_t midi_touchpad_row;   // the row or stage the pad steers
extern int32_t midi_dispatch_cc;    // controller of the message being dispatched, -1 none
extern int32_t midi_dispatch_value;
int32_t midi_touchpad_targets(int32_t row);
// A control is assigned by the configuration key of its name (the controller number).
int32_t midi_control_changed(const char* name);
int32_t midi_control_value(const char* name);
// The touch pad's axis positions 0..127 (tests set them until the mapper reads the pad).
extern int32_t midi_touchpad_axis[2];
// While the pad targets `stage`, stores lo + position x (hi - lo) / 127 of axis X (code 76)
// or Y (77) into *field. 1 when the code is a touch-pad code.
int32_t midi_touchpad_param(int32_t stage, int32_t* field, int32_t code, int32_t lo, int32_t hi);

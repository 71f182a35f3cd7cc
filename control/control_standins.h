// Least stand-ins for engine-shell and control targets that the mixer's key and MIDI commands
// reach before their real owners exist: request flags and the typed-character receiver of the
// key path. Tests read them directly.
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

// The MIDI controls, the dispatch and the touch-pad queries (their callers include this).
#include "control/midi_controls.h"

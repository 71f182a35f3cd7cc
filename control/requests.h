// Requests the key, MIDI and GUI paths leave for the frame update (snapshots, the information
// overlay's switch), and the key path's typed-character receiver.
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

// Least stand-ins for engine-shell and control targets that the mixer's key and MIDI commands
// reach before their real owners exist: request flags, the typed-character receiver of the
// key path, and the Launchpad grid's latches and start-up. Tests read them directly.
#pragma once
#include <atomic>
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

// Stand-ins for the Launchpad grid until it exists: the two one-message latches the MIDI
// callback fills, the current page and its sub-banks, the pad press and the grid's start-up.
struct lp_latch_t {
  std::atomic<uint8_t> pending{0};
  int32_t status = 0, data1 = 0, data2 = 0;
};
struct midi_note_latch_t {
  std::atomic<uint8_t> pending{0};
  int32_t status = 0, note = 0, velocity = 0;
};
extern lp_latch_t lp_latch;
extern midi_note_latch_t midi_note_latch;
extern int32_t lp_page;
extern int32_t lp_sub_bank[8];
// Counts pad presses (column, row) routed by the frame input; tests read them.
extern int32_t lp_pad_press_count, lp_pad_press_last;
void lp_pad_press(int32_t column, int32_t row);
void lp_startup();
extern int32_t lp_startup_count;

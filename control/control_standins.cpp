/*
 * Holds shared request flags and latches, plus stub pad calls that merely count; a press at row 2,
 * column 3 is kept as 19, and -1 means none yet.
 */
#include "control/control_standins.h"

uint8_t snap_screen_request = 0;
uint8_t snap_state_request = 0;
uint8_t snap_extra_request = 0;
uint8_t overlay_info_on = 0;
key_char_fn key_char_receiver = nullptr;
lp_latch_t lp_latch;
midi_note_latch_t midi_note_latch;
int32_t lp_page = 0;
int32_t lp_sub_bank[8] = {};
int32_t lp_pad_press_count = 0, lp_pad_press_last = -1;
void lp_pad_press(int32_t column, int32_t row) {
  ++lp_pad_press_count;
  lp_pad_press_last = row * 8 + column;
}
int32_t lp_startup_count = 0;
void lp_startup() { ++lp_startup_count; }

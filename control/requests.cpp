/*
 * Defines the shared request flags, initially zero, and the unset receiver.
 */
#include "control/requests.h"

uint8_t snap_screen_request = 0;
uint8_t snap_state_request = 0;
uint8_t snap_extra_request = 0;
uint8_t overlay_info_on = 0;
key_char_fn key_char_receiver = nullptr;

// Per-frame input on the engine thread: window-event replay, key drain, mouse step and the
// input record that sources, post-effects and faders read.
#pragma once
#include <atomic>
#include <cstdint>

#include "app/ui.h"
#include "core/input.h"

// Clears the record; every view's mouse at (cx, cy), buttons released.
void app_input_record_reset(int32_t cx, int32_t cy);

// Takes the queued window events under app_pump_lock, leaves it, replays them in order.
void app_win_events_replay();
void app_replay_window_events();  // same, by its other name
int app_handle_window_event(int32_t window, uint32_t message, uint32_t wparam, uint32_t lparam);
void app_key_drain();
void app_mouse_frame();
// Character of a key as the drain makes it (letters by Shift, the shifted-key table by scan).
int app_key_char(uint8_t key, int32_t scan, int shift);

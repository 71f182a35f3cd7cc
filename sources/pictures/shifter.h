// The shifter's parameter block, for the tests and benchmarks that drive it through a row.
#pragma once
#include <cstdint>

struct shifter_params {
  float pos_x, pos_y;       // scroll per frame in pixels, wrapped by W - 1 and H - 1
  int32_t shift_x, shift_y;  // offset added to the scroll (shift_y downward)
  int32_t smooth;           // weakens the offset by (64 - smooth) / 64
  float step_x, step_y;     // added to pos_x, pos_y every tick
  int32_t pulse_x, pulse_y;
  int32_t fade_speed, fade_satur;
  int32_t anchor_x, anchor_y;  // mouse position of the last drag event
  uint8_t wrap, hold, spare, clear_now;
  int32_t clear_count;      // 0..255 (a byte counts it down)
  uint8_t countdown, twirl, twirl_hold, shift;
  uint8_t fire, pad[3];
};
static_assert(sizeof(shifter_params) == 68);

// The displacement tables in use (null when the map files were missing or unfit), for tests.
const int32_t* shifter_twirl_table();
const uint8_t* shifter_shift_map();

// The launchpad tool: timed random launches of the grid's record targets (with a preset
// transition), and three spectrum bands written into the faders' cross-fade generators.
#pragma once
#include <cstdint>

struct source_ctx;

struct launchpad_params {
  uint8_t randomize;
  uint8_t crossfade;
  int32_t interval;  // ms
  int32_t spread;    // ms, 0 none
  uint8_t transition;  // 0 cross, 1 adds, 2 blow
  int32_t fade;      // ms
  uint8_t fft;
  int32_t gain[3];
  int32_t position[3];
  uint8_t target[3];  // 0 rand, 1 sin, 2 freq
};
extern launchpad_params launchpad_live;
extern int32_t launchpad_last_launch;  // engine time of the last launch
extern int32_t launchpad_threshold;    // the interval drawn for the current tick

int launchpad_proc(int32_t msg, source_ctx* ctx);
// One tick's work on a parameter block: the random launch, then the spectrum bands.
void launchpad_tick(const launchpad_params* p);
// The sum of the 256 spectrum values from `position` on; values past the spectrum count 0.
float launchpad_band_sum(int32_t position);

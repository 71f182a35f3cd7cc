// The hue wheel the master's colour stage tints with and the GUI's colour pickers show.
#pragma once
#include <cstdint>

struct mix_rgb {
  uint8_t r, g, b;
};

extern const mix_rgb mix_hue_palette[256];

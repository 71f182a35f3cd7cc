// Whole-frame mixing of two frames by one of the ten blend modes (the graphics library's
// frame mixer, run on the mixer's full-frame kernels).
#pragma once
#include <cstdint>

// Blend modes by number; mode names as settings know them ("cross" .. "lumacutinv").
constexpr int gfx_mix_mode_count = 10;
extern const char* const gfx_mix_mode_names[gfx_mix_mode_count];

// Mixes *second into *first (direction 0) or *first into *second (direction non-zero, the
// amount turned to 255 - amount except for "lumashade", the result then copied into the first
// frame too). "offset" works in a scratch frame of its own and leaves its result in the second
// frame whatever the direction. Modes above 9 change nothing (but the direction copy).
void gfx_mix_frames(uint32_t** first, uint32_t** second, int32_t amount, uint8_t mode,
                    uint8_t direction);


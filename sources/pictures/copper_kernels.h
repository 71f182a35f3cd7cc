// copper's hot loop: one bar line, a row or a column run blended through the colour table.
#pragma once
#include <cstdint>

// What gfx_line_blend draws for the straight line from `from` to `to` (both included) along
// row `at` (vertical false) or column `at`: B, G, R of each pixel become
// coltab[level][colour] + coltab[127 - level][old], the fourth byte stays; clipped to the frame.
void copper_line(uint32_t* frame, bool vertical, int32_t at, int32_t from, int32_t to, const uint8_t* colour,
                 int32_t level);

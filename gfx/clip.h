// Cuts a line segment to the whole screen before a line walk.
#pragma once
#include <cstdint>

// Rewrites the end points so both lie inside columns 0..screen_width - 1 and rows
// 0..screen_height - 1. 0: draw the rewritten segment; -1: both ends lie beyond one edge
// (the values are then unchanged).
int32_t gfx_clip_line(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

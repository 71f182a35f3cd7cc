// Seamless tiling: the n columns at each side, then the n rows at the top and the bottom, are
// cross-faded with their mirrored partners in place (B, G, R; the fourth byte stays). Weights
// are 8.16 fixed point summing to 255 x 65536; products truncate with >> 24. Frames are
// screen_width x screen_height; n is 1 .. min(W, H).
#pragma once
#include <cstdint>

void pe_tile_edges(uint32_t* frame, int32_t n);
void pe_tile_edges_ref(uint32_t* frame, int32_t n);
// The same name the effect table's callers know it by.
inline void pe_tile_blend(uint32_t* frame, int32_t n) { pe_tile_edges(frame, n); }

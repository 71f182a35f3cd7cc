// Every row of each colour channel rotated towards column 0 by its own amount, in one pass.
// Frames are screen_width x screen_height 32-bit pixels.
#pragma once
#include <cstdint>

// Output row y, channel c (0 B, 1 G, 2 R), pixel x takes source row y, channel c, pixel
// (x + slide[c][y]) mod W, any slide reduced by a true modulo. The fourth byte of dst keeps its
// value. dst and src must differ. The _ref form is pe_row_channel_rotate per row and channel.
void pe_channel_rows_rotate(uint32_t* dst, const uint32_t* src, const int32_t* const* slide);
void pe_channel_rows_rotate_ref(uint32_t* dst, const uint32_t* src, const int32_t* const* slide);

// Per-pixel work of the retro display effects: block permutations, colour masks and the turned
// copies of a centred square. Frames are screen_width x screen_height 32-bit pixels.
#pragma once
#include <cstdint>

// Square blocks of side 2, 4 or 8 from the top-left corner; output cell k (row-major inside
// the block) takes input cell perm[k] of the same block. Columns and rows past the last whole
// block take the input's pixels. dst and src must differ.
void pe_raster_blocks(uint32_t* dst, const uint32_t* src, const uint8_t* perm, int32_t side);
void pe_raster_blocks_ref(uint32_t* dst, const uint32_t* src, const uint8_t* perm, int32_t side);

// Colour masks in place: 0 the frame as one run, groups of three pixels keeping B, G, R (the
// fourth byte kept, the last W x H mod 3 pixels untouched); 1 per row, 2 per column, R, G, B
// masks that clear the fourth byte. Other types change nothing.
void pe_crt(uint32_t* frame, int32_t type);
void pe_crt_ref(uint32_t* frame, int32_t type);

// The top edge of every ring of the centred H x H square repeated a quarter, a half and three
// quarters turned, then the side margins black. Needs H <= W (does nothing otherwise).
void pe_hologram(uint32_t* frame);
void pe_hologram_ref(uint32_t* frame);

// DIFFERENCE's pixel work: what got brighter since the kept frame, alone (type 0), added to
// the frame (1) or taken off it (2), with the kept frame then replaced by the frame received.
// Both frames are `count` pixels (-1: the whole screen_width x screen_height frame).
#pragma once
#include <cstdint>

// Every byte, the fourth included: d = max(0, c - p); the frame byte becomes d, min(255, c + d)
// or c - d; the kept byte becomes c. A type above 2 works as 2.
void pe_difference_kernel(uint32_t* still, int32_t type, uint32_t* frame, int64_t count = -1);
void pe_difference_kernel_ref(uint32_t* still, int32_t type, uint32_t* frame, int64_t count = -1);
// From the blue bytes only: d = max(0, c - p); v = d, coltab[128 + d/2][c] or
// coltab[127 - d/2][c]; the pixel becomes (v, v, v, 0) and the kept pixel the one received.
void pe_difference_grey_kernel(uint32_t* still, int32_t type, uint32_t* frame, int64_t count = -1);
void pe_difference_grey_kernel_ref(uint32_t* still, int32_t type, uint32_t* frame, int64_t count = -1);

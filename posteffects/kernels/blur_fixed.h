// The six fixed blur kernels of the BLUR effect and their border refill. Each type averages a
// fixed set of equally weighted samples around the pixel, per byte (all four bytes), and
// reaches at most pe_blur_border(type) pixels away; frames are screen_width x screen_height.
#pragma once
#include <cstdint>

// Border width of types 1..6: 1, 1, 2, 2, 3, 4 (0 for other types).
int32_t pe_blur_border(int32_t type);
// Inner pixels of dst (the frame less a border of pe_blur_border(type) on each side) from src;
// the border is not written. Nothing happens for a frame that has no inner pixels.
void pe_blur_pass(const uint32_t* src, uint32_t* dst, int32_t type);
void pe_blur_pass_ref(const uint32_t* src, uint32_t* dst, int32_t type);
// Outer n rows and columns (n 1..4) refilled by mirroring the inner pixels next to them.
void pe_mirror_border(uint32_t* frame, int32_t n);
// The pass from *frame into the stage's work frame, the two pointers exchanged, then the
// border of the new frame refilled. Types are clamped to 1..6.
void pe_blur_kernel(uint32_t** frame, int32_t stage, int32_t type);

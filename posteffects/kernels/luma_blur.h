// Blur whose radius follows each pixel's brightness: eight samples on the ring at distance d
// (left, right, up, down, the four diagonals), each channel the sum of the samples' channel
// values divided by 8 first. A sample row or column outside the frame falls back to the
// pixel's own row or column (up/down and left/right on their own). The fourth byte of the
// destination is not written. Frames are screen_width x screen_height; src and dst differ.
#pragma once
#include <cstdint>

// d from B + G + R over 0..767: direction 1 s x r / 767 (bright pixels blur), direction 0
// (767 - s) x r / 767 (dark pixels blur). r is clamped to 0..255.
void pe_luma_blur_pass(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r);
void pe_luma_blur_pass_ref(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r);
// Each channel's own distance from its own value: v x r / 255 or (255 - v) x r / 255.
void pe_luma_blur_rgb_pass(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r);
void pe_luma_blur_rgb_pass_ref(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r);
// Off: the fast passes take their one-pixel-at-a-time path even where the processor has
// eight-lane gathers (the results are the same; tests compare the two paths).
extern bool pe_luma_blur_lanes_allowed;
// Off: the per-channel pass keeps to eight lanes even where the processor has sixteen with byte
// permutes (the results are the same; tests compare the paths).
extern bool pe_luma_blur_wide_allowed;
// Off: the per-channel pass keeps to gathering ring points where the processor could turn the
// plane's lines instead (the results are the same; tests compare the paths).
extern bool pe_luma_blur_lines_allowed;
// *frame blurred into the work frame of stage or row `index` (0..3), then the two pointers
// exchanged.
void pe_luma_blur_kernel(uint32_t** frame, int32_t index, int32_t direction, int32_t r);
void pe_luma_blur_rgb_kernel(uint32_t** frame, int32_t index, int32_t direction, int32_t r);

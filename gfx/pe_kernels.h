// Whole-frame kernels of the post-effects that the mixer and the sources share: the wrap-around
// shift, the smoothing pass and the box blurs with their border mirrors. Frames are
// screen_width x screen_height 32-bit pixels.
#pragma once
#include <cmath>
#include <cstdint>

// Single-precision sine and cosine of x radians.
inline float pe_sinf(float x) { return std::sin(x); }
inline float pe_cosf(float x) { return std::cos(x); }

// The work frame of post-effect stage 0..3 (other stages use stage 0's).
uint32_t*& pe_work_frame(int32_t stage);

// dst(x, y) = src((x - dx) mod W, (y + dy) mod H): right by dx, up by dy, wrapping. Shifts
// outside 0..W and 0..H - 1 are reduced into them first. dst and src must differ.
void pe_wrap_shift_copy(uint32_t* dst, const uint32_t* src, int32_t dx, int32_t dy);

// Inner pixels of dst: per byte, the sum of the eight neighbours in src >> 3. The outermost
// rows and columns of dst are not written.
void pe_blur_smooth_pass(const uint32_t* src, uint32_t* dst);
void pe_blur_smooth_pass_ref(const uint32_t* src, uint32_t* dst);

// Running-sum box blurs of `size` (low 8 bits; 0, or a size not below the frame's width or
// height, does nothing) through the stage's work frame; *frame then names the blurred picture.
// Only B, G, R are averaged. hor and ver leave the frame and work pointers exchanged; 2d
// exchanges twice.
void pe_box_blur_hor(uint32_t** frame, int32_t size, int32_t stage);
void pe_box_blur_ver(uint32_t** frame, int32_t size, int32_t stage);
void pe_box_blur_2d(uint32_t** frame, int32_t size, int32_t stage);
// The passes alone (src -> dst, the unreachable edge columns or rows not written). The `_ref`
// forms divide; the others multiply by a reciprocal and give the same bytes.
void pe_box_pass_hor(uint32_t* dst, const uint32_t* src, int32_t size);
void pe_box_pass_ver(uint32_t* dst, const uint32_t* src, int32_t size);
void pe_box_pass_hor_ref(uint32_t* dst, const uint32_t* src, int32_t size);
// Whether pe_box_pass_hor may take eight rows at a time with AVX2 (when the CPU has it); off,
// it runs the plain form. Both give the same bytes.
extern bool pe_box_lanes_allowed;
void pe_box_pass_ver_ref(uint32_t* dst, const uint32_t* src, int32_t size);
// Fill the edges the passes leave by mirroring the pixels next to them, in place.
void pe_mirror_borders_h(uint32_t* frame, int32_t size);
void pe_mirror_borders_v(uint32_t* frame, int32_t size);

// B, G and R of every pixel of the W x H frame inverted in place (XOR 0xFFFFFF), the fourth
// byte kept. The fast form works on 16-byte groups with scalar head and tail.
void pe_negate(uint32_t* frame);
void pe_negate_ref(uint32_t* frame);
// Square average of window 2k x 2k of frame_target into the stage's work frame (pixel
// (x + k, y + k) for window rows 0..H-2k-2 and columns 0..W-2k-1, fourth byte 0), then
// frame_target and the work frame are exchanged. Needs 1 <= k and 2k below W and H.
void pe_box_average_square(int32_t stage, int32_t k);
void pe_box_average_square_ref(const uint32_t* src, uint32_t* dst, int32_t k);
void pe_box_average_square_run(const uint32_t* src, uint32_t* dst, int32_t k);

// Per-pixel loops of the master stage, each with a plain `_ref` and a faster entry point that
// gives the same bytes. Frames are 32-bit pixels B, G, R, fourth byte; counts are pixels.
#pragma once
#include <cstdint>

// B, G, R through lut[0], lut[1], lut[2]; dst's fourth byte stays. dst may be src.
// mix_lut3_permutes = 0 keeps the fast form off the byte-permute path (tests run both).
extern int32_t mix_lut3_permutes;
void mix_lut3_apply(uint32_t* dst, const uint32_t* src, const uint8_t lut[3][256], int64_t n);
void mix_lut3_apply_ref(uint32_t* dst, const uint32_t* src, const uint8_t lut[3][256],
                        int64_t n);
// v = grey[B + G + R] into B, G, R; fourth byte 0.
void mix_grey_apply(uint32_t* dst, const uint32_t* src, const uint8_t grey[768], int64_t n);
void mix_grey_apply_ref(uint32_t* dst, const uint32_t* src, const uint8_t grey[768], int64_t n);

// Pixel i from the frames its delay d = plane[i] names: aged[m] is the frame m frames old.
// Blended: every byte A + floor((B - A) x (d % 16) / 16), A from aged[d / 16] and B from
// aged[d / 16 + 1]. Jumping (fast): the pixel of aged[d / 16].
void mix_distort_mix(uint32_t* dst, const uint32_t* const aged[17], const uint8_t* plane,
                     int64_t n, int jump);
void mix_distort_mix_ref(uint32_t* dst, const uint32_t* const aged[17], const uint8_t* plane,
                         int64_t n, int jump);

// Feedback blurs into the buffer `buf` from the current frame; L = strength x ((B + G + R of
// the buffer pixel) / 3) / 255. lumasatur: byte = min(255, frame + coltab row L of buf);
// luma: byte = coltab row L of buf + coltab row 127 - L of frame. The fourth byte stays.
void mix_blur_lumasatur_px(uint32_t* buf, const uint32_t* frame, int32_t strength, int64_t n);
void mix_blur_lumasatur_px_ref(uint32_t* buf, const uint32_t* frame, int32_t strength,
                               int64_t n);
void mix_blur_luma_px(uint32_t* buf, const uint32_t* frame, int32_t strength, int64_t n);
void mix_blur_luma_px_ref(uint32_t* buf, const uint32_t* frame, int32_t strength, int64_t n);

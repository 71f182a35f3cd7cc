// Three-lobe Lanczos resampling, separable, with weights cached per size and edges replicated.
#pragma once
#include <cstdint>

// The rectangle (sx, sy, sw, sh) of src (row length stride) resampled to dw x dh into dst (row
// length dw), all four bytes. Weights are 14-bit fixed point summing to 1 exactly; the
// intermediate rows keep six fraction bits. False (dst unwritten) for an empty or outside
// rectangle or when memory runs out. Memory and weights are kept per thread between calls.
bool pe_lanczos_resize(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t stride,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// The same bytes pixel by pixel, each output recomputing its intermediate values.
bool pe_lanczos_resize_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                           int32_t stride, int32_t sx, int32_t sy, int32_t sw, int32_t sh);

// ZOOM with zoom_aa: margin b (b' = W/2 - 5 when b + 5 >= W/2) cropped at the left and right
// and b' H / W at the top, the rest resized over the W x H frame.
bool pe_zoom_lanczos(uint32_t* dst, const uint32_t* src, int32_t b);
// The source rectangle pe_zoom_lanczos uses for b; false when none fits.
bool pe_zoom_lanczos_rect(int32_t b, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

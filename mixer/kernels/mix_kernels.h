// Full-frame pixel kernels of the mixer and the luma-key slots they read. Frames are
// screen_width x screen_height 32-bit pixels (B, G, R, fourth byte); a count of -1 means the
// whole frame. All arithmetic is on integers and truncates. The two-pixel kernels run
// count / 2 pairs, so an odd count leaves the last pixel as it was.
//
// Each kernel has a plain `_ref` definition and the entry point without suffix, which gives the
// same bytes faster. Out-of-range levels are clamped to the range each kernel takes, and a bad
// slot or a null frame does nothing. Plane kernels cover all screen_width x screen_height bytes,
// whatever the width. Limits a kernel cannot see (sizes of the buffers behind a remap or the
// 4K downscale) come in as arguments and are checked. Frames of 1080p and more are split
// across a few cores (kernel_par.h).
#pragma once
#include <cstdint>

#include "mixer/xfade/lumakey_tables.h"

// d + floor((s - d) x level / 256) per byte, level 0..256.
void mix_blend_frames(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
// Per pixel, L = the slot's 8-bit level at R+G+B of src + 6 x position; blend by L.
void mix_blend_lumakey(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position,
                       int64_t pixels);
// B, G, R of dst through coltab row 127 - v, v the slot's 7-bit level at R+G+B of src
// + 6 x position; the fourth byte stays.
void mix_lumashade(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position);
// The same two through a caller's own tables (a source that keys per row without a slot).
void mix_blend_lumakey_with(const mix_lumakey_slot& tables, uint32_t* dst, const uint32_t* src,
                            int32_t position, int64_t pixels);
void mix_lumashade_with(const mix_lumakey_slot& tables, uint32_t* dst, const uint32_t* src,
                        int32_t position);
void mix_multiply_frames(uint32_t* dst, const uint32_t* src, int32_t level);
// Saturating additive fade (two pixels a step).
void mix_add_frames(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
// Additive fade whose overflow folds back from white (one pixel a step).
void mix_add_frames_px(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
// Subtractive fade whose underflow folds back from black.
void mix_sub_frames(uint32_t* dst, const uint32_t* src, int32_t level);
// out(x, y) = base(min(x + dx, W - 1), min(y + dy, H - 1)), dx, dy from the map pixel;
// out and map may be the same frame, base must be another one.
void mix_displace_frame(uint32_t* out, const uint32_t* base, const uint32_t* map,
                        int32_t amount);
// Source pixels with R+G+B > 765 - 3 x level (above) or < 765 - 3 x level (below) replace dst.
void mix_copy_above_luma(uint32_t* dst, const uint32_t* src, int32_t level);
void mix_copy_below_luma(uint32_t* dst, const uint32_t* src, int32_t level);

void mix_blend_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
void mix_blend_lumakey_ref(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position,
                           int64_t pixels);
void mix_lumashade_ref(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position);
void mix_multiply_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level);
void mix_add_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
void mix_add_frames_px_ref(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
void mix_sub_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level);
void mix_displace_frame_ref(uint32_t* out, const uint32_t* base, const uint32_t* map,
                            int32_t amount);
void mix_copy_above_luma_ref(uint32_t* dst, const uint32_t* src, int32_t level);
void mix_copy_below_luma_ref(uint32_t* dst, const uint32_t* src, int32_t level);

// As mix_blend_frames over screen_height rows of screen_width pixels (pairs per row); the source
// row is longer by src_extra bytes (0 or more), the destination row is not.
void mix_blend_frames_stride(uint32_t* dst, const uint32_t* src, int32_t level, int32_t src_extra);
// Every byte: blend by levels[map byte of the pixel]; map is an 8-bit plane.
void mix_blend_by_map(uint32_t* dst, const uint32_t* src, const uint8_t* map,
                      const uint8_t* levels);
// Every byte c: blend(c, 255 - c, level), level 0..256.
void mix_invert_level(uint32_t* frame, int32_t level);
void mix_add_sat(uint32_t* dst, const uint32_t* src);  // min(255, d + s)
void mix_sub_sat(uint32_t* dst, const uint32_t* src);  // max(0, d - s)
// min(255, d + the colour's byte at that position), colour r << 16 | g << 8 | b (+ fourth).
void mix_add_colour_sat(uint32_t* dst, uint32_t colour, int64_t pixels);
void mix_mul_frames(uint32_t* dst, const uint32_t* src);  // d x s >> 8
// Every byte c x k >> 8, k the colour's byte at that position (the fourth byte too).
void mix_tint(uint32_t* frame, uint32_t colour);
// The same on `pixels` pixels from px on, in one call (a row of a frame drawn in bands).
void mix_tint_px(uint32_t* px, uint32_t colour, int64_t pixels);
// Planes of screen_width x screen_height bytes: every byte src x level >> 8, level 0..256.
void mix_scale_plane8(uint8_t* dst, const uint8_t* src, int32_t level);
// Luma S = ((28 B + 151 G) >> 8) + ((76 R) >> 8): into the fourth byte, into all four bytes,
// or into a plane of one byte per pixel.
void mix_luma_to_alpha(uint32_t* frame);
void mix_greyscale(uint32_t* frame);
void mix_frame_to_luma8(uint8_t* dst, const uint32_t* src);
// Every byte c: clamp(S + floor((c - S) x level / 64), 0, 255), level 0..128 (64 keeps).
void mix_saturation(uint32_t* frame, int32_t level);
// Pixel := high when B + G + R > 3 x (255 - level) - 1 (0 at level 255), else low.
void mix_threshold_luma(uint32_t* frame, int32_t level, uint32_t low, uint32_t high);
// Every byte c: the high colour's byte when c > 255 - level, else the low colour's byte.
void mix_threshold_channels(uint32_t* frame, int32_t level, uint32_t low, uint32_t high);
// dst pixel i := the 32-bit value at byte offset offsets[i] of src, which holds src_pixels
// pixels; an offset that would read outside it gives 0.
void mix_remap_frame(const uint32_t* src, int64_t src_pixels, uint32_t* dst,
                     const int32_t* offsets);
// Frames of width x height (row stride width): even keeps rows 0, 2, .. and writes each odd
// row between two kept ones as (above >> 1) + (below >> 1) per byte; odd does the same one row
// lower and leaves row 0. width / 2 pairs per row.
void mix_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
void mix_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
// Type 0 fills with the colour; 1 ramps up from black, 2 down from the colour (factor at most
// 255 / 256); other types and counts below 1 do nothing.
void mix_fill_ramp(uint32_t* dst, uint32_t colour, int64_t count, int32_t type);
// The same per row: `rows` rows of screen_width pixels, each the source row at the row's level.
void mix_fill_rows_ramp(uint32_t* dst, const uint32_t* row, int32_t rows, int32_t type);
constexpr int32_t mix_halve_src_w = 3840, mix_halve_src_h = 2160;
// 3840 x 2160 into 1920 x 1080 by 2 x 2 averages (>> 2 per byte). Does nothing and returns
// false unless src holds 3840 x 2160 pixels and dst 1920 x 1080.
bool mix_halve_2160(uint32_t* dst, int64_t dst_pixels, const uint32_t* src, int64_t src_pixels);
// Any size: dst_w x dst_h pixels, each the 2 x 2 mean (rounded down per byte) of the source of
// 2 dst_w x 2 dst_h pixels. False (nothing written) for no pixels or null blocks.
bool mix_halve(uint32_t* dst, int32_t dst_w, int32_t dst_h, const uint32_t* src);

void mix_blend_frames_stride_ref(uint32_t* dst, const uint32_t* src, int32_t level,
                                 int32_t src_extra);
void mix_blend_by_map_ref(uint32_t* dst, const uint32_t* src, const uint8_t* map,
                          const uint8_t* levels);
void mix_invert_level_ref(uint32_t* frame, int32_t level);
void mix_add_sat_ref(uint32_t* dst, const uint32_t* src);
void mix_sub_sat_ref(uint32_t* dst, const uint32_t* src);
void mix_add_colour_sat_ref(uint32_t* dst, uint32_t colour, int64_t pixels);
void mix_mul_frames_ref(uint32_t* dst, const uint32_t* src);
void mix_tint_ref(uint32_t* frame, uint32_t colour);
void mix_tint_px_ref(uint32_t* px, uint32_t colour, int64_t pixels);
void mix_scale_plane8_ref(uint8_t* dst, const uint8_t* src, int32_t level);
void mix_luma_to_alpha_ref(uint32_t* frame);
void mix_greyscale_ref(uint32_t* frame);
void mix_frame_to_luma8_ref(uint8_t* dst, const uint32_t* src);
void mix_saturation_ref(uint32_t* frame, int32_t level);
void mix_threshold_luma_ref(uint32_t* frame, int32_t level, uint32_t low, uint32_t high);
void mix_threshold_channels_ref(uint32_t* frame, int32_t level, uint32_t low, uint32_t high);
void mix_remap_frame_ref(const uint32_t* src, int64_t src_pixels, uint32_t* dst,
                         const int32_t* offsets);
void mix_deinterlace_even_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
void mix_deinterlace_odd_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
void mix_fill_ramp_ref(uint32_t* dst, uint32_t colour, int64_t count, int32_t type);
void mix_fill_rows_ramp_ref(uint32_t* dst, const uint32_t* row, int32_t rows, int32_t type);
bool mix_halve_2160_ref(uint32_t* dst, int64_t dst_pixels, const uint32_t* src,
                        int64_t src_pixels);
bool mix_halve_ref(uint32_t* dst, int32_t dst_w, int32_t dst_h, const uint32_t* src);

// Luma of one pixel, the two halves truncated apart (white gives 253).
inline uint32_t mix_luma(uint32_t p) {
  return ((28 * (p & 255) + 151 * ((p >> 8) & 255)) >> 8) + ((76 * ((p >> 16) & 255)) >> 8);
}

// Shared argument handling of both versions.
int64_t mix_pixel_count(int64_t pixels);  // -1 (or any negative) -> the whole frame
inline int32_t mix_clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Full-frame pixel kernels of the mixer and the luma-key slots they read. Frames are
// screen_width x screen_height 32-bit pixels (B, G, R, fourth byte); a count of -1 means the
// whole frame. All arithmetic is on integers and truncates. The two-pixel kernels run
// count / 2 pairs, so an odd count leaves the last pixel as it was.
//
// Each kernel has a plain `_ref` definition and the entry point without suffix, which gives the
// same bytes faster. Out-of-range levels are clamped to the range each kernel takes, and a bad
// slot or a null frame does nothing.
#pragma once
#include <cstdint>

constexpr int mix_lumakey_slots = 7;
constexpr int mix_lumakey_entries = 2304;  // 768 levels, each stored three times

// Per slot: brightness table (7-bit level x 256, a coltab row offset), 8-bit table
// (L | L << 16) and channel table (7-bit level x 256, once per level).
struct mix_lumakey_slot {
  int32_t bright[mix_lumakey_entries];
  uint32_t level8[mix_lumakey_entries];
  int32_t channel[768];
};
extern mix_lumakey_slot mix_lumakey_tables[mix_lumakey_slots];

// Builds slot 0..6 for key level -256..512 (rows pass 0). Slots 0..3 hold level 0 from start-up.
void mix_lumakey_table_build(int32_t slot, int32_t level);

// d + floor((s - d) x level / 256) per byte, level 0..256.
void mix_blend_frames(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels);
// Per pixel, L = the slot's 8-bit level at R+G+B of src + 6 x position; blend by L.
void mix_blend_lumakey(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position,
                       int64_t pixels);
// B, G, R of dst through coltab row 127 - v, v the slot's 7-bit level at R+G+B of src
// + 6 x position; the fourth byte stays.
void mix_lumashade(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position);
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

// Shared argument handling of both versions.
int64_t mix_pixel_count(int64_t pixels);  // -1 (or any negative) -> the whole frame
inline int32_t mix_clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

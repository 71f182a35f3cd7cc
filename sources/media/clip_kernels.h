// Per-pixel kernels of the clip player: table remap and field split. They keep the clip
// player's own edge rules (every pixel of odd widths, the first pixel for a bad offset), so
// they stay apart from the mixer's kernels of the same shape.
#pragma once
#include <cstdint>

// dst[i] = the source pixel at byte offset table[i], for `pixels` entries. Offsets are checked
// against the source's byte size; one outside it shows the first pixel.
void clip_remap_frame(const uint32_t* src, int64_t src_bytes, uint32_t* dst, const int32_t* table,
                     int64_t pixels);
// Keeps the even (or odd) rows and fills each row between two kept rows with the per-byte
// sum of their halves; the last odd row (even: the row after the last pair) is not written.
void clip_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
void clip_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);

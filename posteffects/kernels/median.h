// Median filter along rows or columns, per byte (all four bytes of a pixel), window 2L + 1.
#pragma once
#include <cstdint>

// Rows of `width` pixels (row stride `stride` pixels), `height` rows: dst column x, for x in
// L .. width - L - 2, takes per byte the median of src columns x - L .. x + L. Other columns of
// dst are not written. Nothing happens unless 1 <= L and 2L + 1 < width. The fast form keeps
// small windows sorted in vectors and larger ones as a running histogram per byte; the `_ref`
// form sorts every window.
void pe_median_rows(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride,
                    int32_t L);
void pe_median_rows_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride,
                        int32_t L);

// Whether the fast forms may use the many-lanes AVX2 filter (when the CPU has it); off, they
// take the plain running-histogram one. Both give the same bytes.
extern bool pe_median_lanes_allowed;
// Whether those lanes may keep small windows (radius 2..54) as sorted vectors instead of
// histograms. Same bytes.
extern bool pe_median_sorted_allowed;

// The median of `frame` (screen_width x screen_height) into `work`: type 0 along rows, 1 along
// columns (`frame` may be overwritten then), the borders the window does
// not reach refilled by mirroring. L is clamped so that the window stays below
// min(W, H) - 1; false (nothing written) when no window of at least 3 fits.
bool pe_median(uint32_t* work, uint32_t* frame, int32_t L, int32_t type);

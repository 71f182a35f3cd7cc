// picslicer's blends: each frame row (or, through a transposed frame, each column) takes a
// list of source-alpha row blits one after another. The fast form keeps a block of the row in
// cache through the whole list instead of walking the row once a blit.
#pragma once
#include <cstddef>
#include <cstdint>

// One blit of a row's span: pixels x0 .. x1 - 1 take src[0 .. x1 - x0 - 1], whole (copy) or
// as blit_row_alpha_ref blends them at `opacity` without a tint.
struct slice_step {
  const uint32_t* src;
  int32_t x0, x1;
  uint8_t opacity;
  bool copy;
};

// Each step in order, a copy or blit_row_alpha_ref (0 <= x0 < x1 <= the row's length).
void slicer_row_ref(uint32_t* row, const slice_step* steps, int32_t m);
// The same bytes for a colour table that follows its formula (coltab_rows_follow_formula), on
// pixels first .. end - 1 of the row only.
void slicer_row(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m);
// The widest pixel lanes slicer_row may use where the processor has them: 16, 8 or 0 (bytes
// only), for the tests of each form.
extern int32_t slicer_row_lanes;

// A list whose steps all blend one span [x0, x1) from one source pointer whose pixels share one
// alpha puts each colour byte through the same levels for a given source byte s: slicer_row
// then builds that list's composed map once for the 256 s (for nearly every s it no longer
// depends on the row's byte at all) and looks each byte up, once the rows that took the list
// have paid for its map. The maps are kept per thread by level list, so the rows and frames
// sharing a list build it once; the bytes are the same whichever way a row goes.
// slicer_row_folded: the same bytes as slicer_row, always through the map (built whatever it
// costs). False, the row untouched, when the steps do not meet that.
bool slicer_row_folded(uint32_t* row, int32_t first, int32_t end, const slice_step* steps, int32_t m);
// Rows (or parts) the calling thread has put through a map so far.
int64_t slicer_row_folds();

// Which of pixels first .. end - 1 still depend on the row's own colour bytes once slicer_row
// has drawn the steps over it: need[x] = 1 where one of the three does, 0 where all three end
// the same whatever the row held (the fourth byte stays the row's under every blend). Work on
// the row before the steps then matters only where need is 1. False, need untouched, where
// the list does not fold (or its map is not yet paid for): every pixel may depend on the row.
bool slicer_row_needs(uint8_t* need, int32_t first, int32_t end, const slice_step* steps, int32_t m);
// Flags of 0 or 1 (n of them) as bits: bit x % 64 of out[x / 64] is flag x, the last word's
// bits past n 0. Returns how many are set.
int32_t slicer_pack_flags(uint64_t* out, const uint8_t* flags, int32_t n);
// Pixels at[0] < at[1] < ... < at[count - 1] of a row whose pixel i lies at row[i x stride]
// take the steps as slicer_row_ref draws them; the other pixels stay as they are. A column of
// the frame takes its list here without turning the frame, on the few pixels that matter.
void slicer_row_at(uint32_t* row, ptrdiff_t stride, const int32_t* at, int32_t count, const slice_step* steps,
                   int32_t m);

// Rows r0 .. r1 - 1 of the transposed picture: dst[r x sh + c] = src[c x sw + r] for a source
// of sw x sh pixels (dst holds sw rows of sh).
void slicer_transpose_ref(uint32_t* dst, const uint32_t* src, int32_t sw, int32_t sh, int32_t r0, int32_t r1);
void slicer_transpose(uint32_t* dst, const uint32_t* src, int32_t sw, int32_t sh, int32_t r0, int32_t r1);

// The anti-aliased ring's columns: a plain reference and a fast form, which must give the same
// bytes.
#pragma once
#include <cstdint>

struct ring_aa_job {
  uint32_t* frame;
  int32_t width;
  int64_t row_lo, row_hi;  // only pixels of rows row_lo .. row_hi - 1 (inside the frame) change
  int64_t cx, cy;
  double r2;         // the radius squared (from its float)
  double opacity;    // 0 .. 255
  uint32_t r, g, b;  // the colour
  unsigned octants;  // bit k: point families 2k and 2k + 1 drawn
};

// Columns a = lo .. hi: b = trunc(sqrt(r2 - a x a)) with f its fraction; the inner pixel of a
// pair (b) gets weight (1 - f) x opacity, the outer one (b + 1) f x opacity, through the
// 8-bit shift blend (the fourth byte kept). Sixteen pixels a column, in column order, each cut
// to the frame's columns and the job's rows alone.
void ring_aa_columns_ref(const ring_aa_job& j, int64_t lo, int64_t hi);
void ring_aa_columns(const ring_aa_job& j, int64_t lo, int64_t hi);

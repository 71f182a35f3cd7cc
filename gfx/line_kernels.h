// The anti-aliased line's walk over a segment already cut to the frame and lowered to
// W - 2, H - 2: a plain reference and a fast form, which must give the same bytes.
#pragma once
#include <cstdint>

struct line_aa_job {
  uint32_t* frame;
  int32_t width;           // pixels a row
  int32_t x0, y0, x1, y1;  // inside columns 0 .. width - 2 and the frame's rows but its last
  int32_t step;            // at least 1
  int32_t skip;            // 0 or 1
  uint8_t bgr[3];          // the colour's blue, green and red
  uint32_t keep;           // 255 - opacity (0 .. 255)
  int32_t row_lo, row_hi;  // only pixels of rows row_lo .. row_hi - 1 change
};

// Steps k = skip, skip + step, ... up to the segment's length along its longer axis, the other
// coordinate a in 16.16 from the exact start; each step mixes the colour into the near pixel
// and the next one across with 16-bit weights: c x (65535 - w) >> 16 plus p x w >> 16 per
// channel, the fourth byte kept.
void line_aa_walk_ref(const line_aa_job& j);
void line_aa_walk(const line_aa_job& j);
// The widest pixel lanes line_aa_walk may use where the processor has them: 32 (256-bit) or
// 16, for the tests of each form.
extern int32_t line_aa_lanes;

// A polyline of short anti-aliased segments: each pair of neighbouring points (x, y) not a
// single point is walked as line_aa_walk walks it with step 1, skip 1 and every row open, in
// order. The walk stops before the first segment with an end outside columns 0 .. width - 2
// and rows 0 .. height - 2 (the caller cuts that one to the frame); returns the number of
// segments taken (points - 1 when all are).
struct line_aa_chain_job {
  uint32_t* frame;
  int32_t width, height;
  const int32_t* xy;  // points x0, y0, x1, y1, ...
  int32_t points;
  uint8_t bgr[3];
  uint32_t keep;
};
int32_t line_aa_chain_ref(const line_aa_chain_job& j);
int32_t line_aa_chain(const line_aa_chain_job& j);

// A path of short anti-aliased segments each of its own colour: segment i joins points i and
// i + 1 and is walked as line_aa_walk walks it with step 1, skip 1 and every row open, in
// order, in colour[i] (r << 16 | g << 8 | b). A segment whose ends both lie past one edge of
// the frame (left of column 0, right of its last column, above row 0 or below its last row)
// is passed over, as a cut to the frame leaves nothing of it. The walk stops before the first
// other segment with an end outside columns 0 .. width - 2 and rows 0 .. height - 2 (the
// caller cuts that one); returns the number of segments taken (points - 1 when all are).
struct line_aa_path_job {
  uint32_t* frame;
  int32_t width, height;
  const int32_t* xy;       // points x0, y0, x1, y1, ...
  const uint32_t* colour;  // one a segment
  int32_t points;
  uint32_t keep;
};
int32_t line_aa_path_ref(const line_aa_path_job& j);
int32_t line_aa_path(const line_aa_path_job& j);

// Cuts a line segment to the whole screen before a line walk; the rows a thread may draw.
#pragma once
#include <cstdint>

// Rows lo .. hi - 1 that the calling thread's lines (gfx_line, _step, _aa, _aa_step, _blend and
// the dotted forms), rings and discs may write: pixels of other rows stay as they are, so a picture drawn band by band, each band under its own window,
// equals the picture drawn whole. Every row unless a gfx_row_window is in force.
struct gfx_rows {
  int32_t lo, hi;
};
extern thread_local gfx_rows gfx_row_clip;
inline bool gfx_rows_all(const gfx_rows& r, int32_t h) { return r.lo <= 0 && r.hi >= h; }
class gfx_row_window {
 public:
  gfx_row_window(int32_t lo, int32_t hi) : keep_(gfx_row_clip) { gfx_row_clip = {lo, hi}; }
  ~gfx_row_window() { gfx_row_clip = keep_; }
  gfx_row_window(const gfx_row_window&) = delete;
  gfx_row_window& operator=(const gfx_row_window&) = delete;

 private:
  gfx_rows keep_;
};

// Rewrites the end points so both lie inside columns 0..screen_width - 1 and rows
// 0..screen_height - 1. 0: draw the rewritten segment; -1: both ends lie beyond one edge
// (the values are then unchanged).
int32_t gfx_clip_line(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

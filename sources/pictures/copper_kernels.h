// copper's hot loops: bar lines, a row or a column run blended through the colour table, and
// whole passes of lines that share their pieces.
#pragma once
#include <cstdint>

// What gfx_line_blend draws for the straight line from `from` to `to` (both included) along
// row `at` (vertical false) or column `at`: B, G, R of each pixel become
// coltab[level][colour] + coltab[127 - level][old], the fourth byte stays; clipped to the frame.
void copper_line(uint32_t* frame, bool vertical, int32_t at, int32_t from, int32_t to, const uint8_t* colour,
                 int32_t level);

// One piece of every line of a pass: along-positions lo .. hi (inside the frame, lo <= hi) at
// level (k * the line's level) >> 5.
struct copper_piece {
  int32_t lo, hi, k;
};

// A pass of lines that all share one list of pieces: line i lies on row (or column) at[i]
// (inside the frame) with level level[i] and colour colour[i] (R, G, B). Each pixel sees the
// lines in list order and each line's pieces in list order.
struct copper_lines {
  bool vertical;
  const copper_piece* pieces;
  int32_t piece_count;
  const int32_t* at;
  const int32_t* level;
  const uint8_t* const* colour;
  int32_t count;
};

// Line by line, piece by piece, through copper_line.
void copper_lines_draw_ref(uint32_t* frame, const copper_lines& l);
// The same pixels of rows y0 .. y1 - 1 only. A column pass goes row by row, so the frame is
// walked once instead of once a column.
void copper_lines_draw(uint32_t* frame, const copper_lines& l, int32_t y0, int32_t y1);

// Pixels first .. first + n - 1 of a frame: each byte becomes (byte * level) >> 8 for B, G, R
// and 0 for the fourth, as mix_tint does with colour level * 0x010101.
void copper_tint_span(uint32_t* p, int64_t n, uint32_t level);

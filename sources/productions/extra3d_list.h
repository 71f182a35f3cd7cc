// A frame of the extra3d source as lists of flat triangle fills and anti-aliased lines,
// recorded once and drawn in bands of rows. Each item goes into every bucket of rows it may
// change, in recording order; rows of a bucket get only that bucket's items, so any split of
// the rows into bands gives the frame the items give drawn whole, one after another.
#pragma once
#include <cstdint>
#include <vector>

struct extra3d_item {
  int32_t x[3], y[3];  // a fill's corners; a line's ends, cut to the frame, in 0 and 1
  uint8_t rgb[3];
  uint8_t line;  // 0 a fill, 1 a line
  uint8_t keep;  // a line's 255 - opacity
  uint8_t skip;  // a line leaves its first step out
};

// Buckets of rows b: start[b] .. start[b + 1] - 1, set at the last clear.
constexpr int32_t extra3d_buckets = 8;
struct extra3d_list {
  std::vector<extra3d_item> bucket[extra3d_buckets];
  int32_t start[extra3d_buckets + 1] = {};
  std::vector<uint8_t> row_bucket;  // the bucket of each row, set at the last clear
};

// Empties the list for a frame of screen_height rows; `start` (9 rising rows from 0 to
// screen_height) places the buckets, null splits the rows evenly: screen_height x b / 8.
void extra3d_list_clear(extra3d_list* l, const int32_t* start = nullptr);
// What gfx_fill_face draws of a face with these screen corners.
void extra3d_list_fill(extra3d_list* l, const int32_t* sx, const int32_t* sy, const uint8_t* rgb);
// What gfx_line_aa draws (nothing recorded for a line off the frame).
void extra3d_list_line(extra3d_list* l, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* rgb,
                       int32_t opacity, int32_t skip);
// Rows y0 .. y1 - 1 of the items, in order.
void extra3d_list_draw_rows(uint32_t* frame, const extra3d_list& l, int32_t y0, int32_t y1);

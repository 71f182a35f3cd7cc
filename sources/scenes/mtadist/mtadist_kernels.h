// mtadist's pixel loop: every output column copies a stretched window of one picture column.
#pragma once
#include <cstdint>

// Row y of the frame takes, in column x, picture row (acc[x] + y x step[x]) >> 16 of picture
// column col[x]. The rows are filled in order; acc is advanced in place. The picture holds
// fewer than 32768 rows and 2^31 pixels (mtadist_columns_fit).
void mtadist_columns(uint32_t* frame, int32_t sw, int32_t sh, const uint32_t* picture,
                     int32_t pic_w, const int32_t* col, uint32_t* acc, const uint32_t* step);
// The same, one pixel at a time (the reference of the vector path, and its fallback).
void mtadist_columns_ref(uint32_t* frame, int32_t sw, int32_t sh, const uint32_t* picture,
                         int32_t pic_w, const int32_t* col, uint32_t* acc, const uint32_t* step);
inline bool mtadist_columns_fit(int64_t pic_w, int64_t pic_h) {
  return pic_h < 32768 && pic_w * pic_h < (int64_t{1} << 31);
}

// mtadist's pixel loop: every output column copies a stretched window of one picture column.
#pragma once
#include <cstdint>

// Row y of the frame takes, in column x, picture row (start[x] + y x step[x]) >> 16 of picture
// column col[x]. The rows are filled in order; start is advanced in place.
void mtadist_columns(uint32_t* frame, int32_t sw, int32_t sh, const uint32_t* picture,
                     int32_t pic_w, const int32_t* col, int64_t* start, const int64_t* step);

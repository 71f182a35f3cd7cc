// One-pixel-wide source-alpha blits of columns, in order: each copies picture column sx from
// row sy on into frame column x from row 0 down, through the colour table at an opacity. The
// fast form walks the frame row by row (a column blit touches one pixel of each row, far apart
// in memory); each frame pixel still takes its blits in their order, so the pixels are those
// of the blits one after another.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct blit_column {
  int32_t x, sx, sy;
  uint8_t opacity;
};

// gfx_blit_sized(frame, w, h, x, 0, 1, h, pic, sx, sy, 1, 0, opacity) for each in order.
void blit_columns_ref(uint32_t* frame, int32_t w, int32_t h, const image* pic, const blit_column* c, int32_t n);
// The same pixels, row by row.
void blit_columns(uint32_t* frame, int32_t w, int32_t h, const image* pic, const blit_column* c, int32_t n);

#include "sources/pictures/copper_kernels.h"

#include "core/mem.h"
#include "gfx/coltab.h"

void copper_line(uint32_t* frame, bool vertical, int32_t at, int32_t from, int32_t to, const uint8_t* colour,
                 int32_t level) {
  if (!frame || !colour || !coltab) return;
  const int32_t across = vertical ? screen_width : screen_height;
  const int32_t along = vertical ? screen_height : screen_width;
  if (at < 0 || at >= across) return;
  if (from > to) {
    const int32_t s = from;
    from = to;
    to = s;
  }
  if (to < 0 || from >= along) return;
  if (from < 0) from = 0;
  if (to >= along) to = along - 1;
  const int32_t l = level < 0 ? 0 : level > 127 ? 127 : level;
  const uint8_t* keep = coltab + (127 - l) * 256;
  const uint8_t* col = coltab + l * 256;
  const uint32_t b = col[colour[2]], g = col[colour[1]], r = col[colour[0]];
  const int64_t stride = vertical ? screen_width : 1;
  uint32_t* p = vertical ? frame + int64_t{from} * screen_width + at : frame + int64_t{at} * screen_width + from;
  for (int32_t k = from; k <= to; ++k, p += stride) {
    const uint32_t v = *p;
    *p = (v & 0xFF000000u) | ((r + keep[(v >> 16) & 255]) & 255) << 16 | ((g + keep[(v >> 8) & 255]) & 255) << 8 |
         ((b + keep[v & 255]) & 255);
  }
}

#include "gfx/blit_columns.h"

#include <algorithm>
#include <vector>

#include "gfx/blit.h"
#include "gfx/coltab.h"

void blit_columns_ref(uint32_t* frame, int32_t w, int32_t h, const image* pic, const blit_column* c, int32_t n) {
  if (!c) return;
  for (int32_t i = 0; i < n; ++i)
    gfx_blit_sized(frame, w, h, c[i].x, 0, 1, h, pic, c[i].sx, c[i].sy, 1, 0, c[i].opacity);
}

void blit_columns(uint32_t* frame, int32_t w, int32_t h, const image* pic, const blit_column* c, int32_t n) {
  if (!frame || !coltab || !c || n <= 0) return;
  struct column {
    int32_t x, y0, y1;
    const uint32_t* src;  // the picture pixel for frame row y0
    uint32_t mul;
  };
  thread_local std::vector<column> cols;
  cols.clear();
  for (int32_t i = 0; i < n; ++i) {
    blit_rect r;
    if (!blit_clip_sized(w, h, c[i].x, 0, 1, h, pic, c[i].sx, c[i].sy, &r)) continue;
    const int op = c[i].opacity;
    const auto* px = reinterpret_cast<const uint32_t*>(pic->pixels);
    cols.push_back({r.x, r.y, r.y + r.h, px + int64_t{r.sy} * pic->width + r.sx,
                    op == 255 ? 256u : static_cast<uint32_t>(op)});
  }
  const int64_t pw = pic->width;
  // The list a chunk at a time, each over all rows: a chunk's columns stay in cache, and a
  // pixel still takes the columns of one chunk before those of the next.
  constexpr size_t kChunk = 2048;
  for (size_t c0 = 0; c0 < cols.size(); c0 += kChunk) {
    const column* first = cols.data() + c0;
    const column* last = cols.data() + std::min(cols.size(), c0 + kChunk);
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = frame + int64_t{y} * w;
      for (const column* k = first; k != last; ++k) {
        if (y < k->y0 || y >= k->y1) continue;
        // The pixel of the table's blend, as the source-alpha row kernels give it.
        const uint32_t sp = k->src[(y - k->y0) * pw], dp = row[k->x];
        const int L = static_cast<int>(((sp >> 24) * k->mul) >> 9);
        const uint8_t* up = coltab + L * 256;
        const uint8_t* down = coltab + (127 - L) * 256;
        const uint32_t b = (up[sp & 255] + down[dp & 255]) & 255u;
        const uint32_t g = (up[(sp >> 8) & 255] + down[(dp >> 8) & 255]) & 255u;
        const uint32_t r = (up[(sp >> 16) & 255] + down[(dp >> 16) & 255]) & 255u;
        row[k->x] = (dp & 0xFF000000u) | r << 16 | g << 8 | b;
      }
    }
  }
}

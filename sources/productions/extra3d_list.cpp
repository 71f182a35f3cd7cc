#include "sources/productions/extra3d_list.h"

#include <algorithm>

#include "core/mem.h"
#include "gfx/line_kernels.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/trifill.h"

namespace {
// The bucket holding row y (within the frame).
int32_t bucket_of(const extra3d_list& l, int32_t y) { return l.row_bucket[static_cast<size_t>(y)]; }

// Into every bucket holding a row of lo .. hi - 1.
void put(extra3d_list* l, const extra3d_item& it, int32_t lo, int32_t hi) {
  lo = std::max(lo, 0);
  hi = std::min(hi, l->start[extra3d_buckets]);
  if (lo >= hi) return;
  const int32_t b1 = bucket_of(*l, hi - 1);
  for (int32_t b = bucket_of(*l, lo); b <= b1; ++b) l->bucket[b].push_back(it);
}
}  // namespace

void extra3d_list_clear(extra3d_list* l, const int32_t* start) {
  for (auto& b : l->bucket) b.clear();
  for (int32_t b = 0; b <= extra3d_buckets; ++b)
    l->start[b] = start ? start[b]
                        : static_cast<int32_t>(int64_t{screen_height < 0 ? 0 : screen_height} * b / extra3d_buckets);
  // Items look their rows' buckets up: many a frame, each in one bucket or two.
  l->row_bucket.resize(static_cast<size_t>(l->start[extra3d_buckets] > 0 ? l->start[extra3d_buckets] : 0));
  for (int32_t b = 0, y = 0; y < l->start[extra3d_buckets]; ++y) {
    while (b + 1 < extra3d_buckets && l->start[b + 1] <= y) ++b;
    l->row_bucket[static_cast<size_t>(y)] = static_cast<uint8_t>(b);
  }
}

void extra3d_list_fill(extra3d_list* l, const int32_t* sx, const int32_t* sy, const uint8_t* rgb) {
  extra3d_item it{};
  for (int k = 0; k < 3; ++k) it.x[k] = sx[k], it.y[k] = sy[k], it.rgb[k] = rgb[k];
  put(l, it, std::min({sy[0], sy[1], sy[2]}), std::max({sy[0], sy[1], sy[2]}) + 1);
}

void extra3d_list_line(extra3d_list* l, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* rgb,
                       int32_t opacity, int32_t skip) {
  // Ends where a pair's far pixel lies in the frame need no cut (most of a curve's pieces).
  const auto xm = static_cast<uint32_t>(screen_width - 2), ym = static_cast<uint32_t>(screen_height - 2);
  const bool inside = screen_width >= 2 && screen_height >= 2 && static_cast<uint32_t>(x0) <= xm &&
                      static_cast<uint32_t>(x1) <= xm && static_cast<uint32_t>(y0) <= ym && static_cast<uint32_t>(y1) <= ym;
  if (!inside && !gfx_line_aa_ends(&x0, &y0, &x1, &y1)) return;
  // A walk whose first step is left out draws nothing over a segment of one point.
  if (skip && x0 == x1 && y0 == y1) return;
  extra3d_item it{};
  it.x[0] = x0, it.y[0] = y0, it.x[1] = x1, it.y[1] = y1;
  for (int k = 0; k < 3; ++k) it.rgb[k] = rgb[k];
  it.line = 1;
  it.keep = static_cast<uint8_t>(255 - (opacity & 255));
  it.skip = skip ? 1 : 0;
  // The far pixel of a pair along x sits one row lower.
  put(l, it, std::min(y0, y1), std::max(y0, y1) + 2);
}

void extra3d_list_draw_rows(uint32_t* frame, const extra3d_list& l, int32_t y0, int32_t y1) {
  line_aa_job walk{};
  walk.frame = frame;
  walk.width = screen_width;
  walk.step = 1;
  for (int32_t b = 0; b < extra3d_buckets; ++b) {
    const int32_t r0 = std::max(y0, l.start[b]), r1 = std::min(y1, l.start[b + 1]);
    if (r0 >= r1) continue;
    walk.row_lo = r0, walk.row_hi = r1;
    // A curve's piece whose pairs all lie in the bucket's rows is a chain of one segment there:
    // the short walk without the window's bookkeeping (it takes nothing that reaches out).
    line_aa_chain_job piece{frame + static_cast<int64_t>(r0) * screen_width, screen_width, r1 - r0, nullptr, 2, {}, 0};
    for (const extra3d_item& it : l.bucket[b]) {
      if (it.line) {
        if (it.skip) {
          const int32_t xy[4] = {it.x[0], it.y[0] - r0, it.x[1], it.y[1] - r0};
          piece.xy = xy;
          piece.bgr[0] = it.rgb[2], piece.bgr[1] = it.rgb[1], piece.bgr[2] = it.rgb[0];
          piece.keep = it.keep;
          if (line_aa_chain(piece) == 1) continue;
        }
        walk.x0 = it.x[0], walk.y0 = it.y[0], walk.x1 = it.x[1], walk.y1 = it.y[1];
        walk.skip = it.skip;
        walk.bgr[0] = it.rgb[2], walk.bgr[1] = it.rgb[1], walk.bgr[2] = it.rgb[0];
        walk.keep = it.keep;
        line_aa_walk(walk);
        continue;
      }
      gfx_fill_tri(frame, it.x, it.y, it.rgb, r0, r1);
    }
  }
}

// A frame drawn as opaque rectangle fills and blits of one constant colour at one level,
// resolved back to front. Blending one colour at one level is a byte-to-byte map per channel,
// so a pixel ends as its last fill (or what the frame held) put through that map once for
// every blit that covered it after the fill; and the repeated map settles after at most 255
// rounds, so the count is kept only up to there. Walking the drawing backwards, a fill
// settles the pixels no later fill took, each pixel is written once, and the walk ends when
// every pixel is settled: the blits under later fills cost nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/blit.h"

class blit_backfill {
 public:
  // Starts over `frame` (w x h, as it stands before the first fill or blit) for blits of the
  // colour rgb (0xRRGGBB) at the blend level (0..127) through the colour table. False when
  // the blend does not settle within 255 rounds (a table off its formula can cycle) or there
  // is no table: then draw forwards.
  bool begin(uint32_t* frame, int32_t w, int32_t h, uint32_t rgb, int level);

  // The drawing, called in reverse order:
  // a fill of the inclusive rectangle (x1, y1) - (x2, y2) with the pixel px, clipped to the
  // frame as gfx_fill_rect clips it;
  void fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t px);
  // the clipped rectangles of blits drawn between the same two fills (in any order).
  void blits(const blit_rect* r, int32_t n);

  // Rows y0 .. y1 - 1 hold a pixel that no later fill settled and whose count of later blits
  // is short of where the blend settles: blits there still change the frame.
  bool counting(int32_t y0, int32_t y1) const;
  // Every pixel settled: the earlier drawing cannot show.
  bool settled() const { return open_total_ == 0; }
  // Writes the pixels no fill settled: what the frame held, through the blits after it.
  void finish();

 private:
  uint32_t apply(uint32_t px, int k) const;
  void band(int32_t y0, int32_t y1, int32_t x0, int32_t x1);

  uint32_t* frame_ = nullptr;
  int32_t w_ = 0, h_ = 0, words_ = 0;
  int settle_ = 0;               // rounds after which the map repeats itself
  std::vector<uint8_t> maps_;    // [k][channel][value]: the map applied k times
  std::vector<uint8_t> count_;   // per pixel: blits after the fill, up to settle_ (settled: settle_)
  std::vector<uint64_t> done_;   // per row, bit per pixel: settled
  std::vector<int32_t> open_;    // per row: pixels not settled
  std::vector<uint8_t> counting_;  // per row: counting (see counting())
  int64_t open_total_ = 0;
  std::vector<int32_t> diff_;    // the sweep's edges of the rectangles across x
  std::vector<uint8_t> cover_;   // the sweep's count across x, up to 255
  struct edge {
    int32_t y, x0, x1;
  };
  std::vector<edge> starts_, ends_;  // the sweep's rectangles by first row and by row past the last
};

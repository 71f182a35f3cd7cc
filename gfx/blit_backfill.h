// A frame drawn as opaque rectangle fills and blits of one constant colour at one level,
// resolved back to front. Blending one colour at one level is a byte-to-byte map per channel,
// so a pixel ends as its last fill (or what the frame held) put through that map once for
// every blit that covered it after the fill; and the repeated map settles after at most 255
// rounds, so the count is kept only up to there. Walking the drawing backwards, a fill
// settles the pixels no later fill took, each pixel is written once, and the walk ends when
// every pixel is settled: the blits under later fills cost nothing. A band of rows resolves
// on its own: bands give the frame the whole does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/blit.h"

// The blend of one colour at one level through the colour table, applied 0 .. settle times.
class blit_blend_powers {
 public:
  // The colour rgb (0xRRGGBB) at the blend level (0..127). False when the blend does not
  // settle within 255 rounds (a table off its formula can cycle) or there is no table.
  bool make(uint32_t rgb, int level);
  // Rounds after which the blend changes nothing more.
  int settle() const { return settle_; }
  // px put through the blend k times (0 <= k <= settle), its fourth byte kept.
  uint32_t apply(uint32_t px, int k) const {
    const uint8_t* m = maps_.data() + static_cast<size_t>(k) * 768;
    return (px & 0xFF000000u) | static_cast<uint32_t>(m[512 + ((px >> 16) & 255)]) << 16 |
           static_cast<uint32_t>(m[256 + ((px >> 8) & 255)]) << 8 | m[px & 255];
  }

 private:
  int settle_ = -1;
  std::vector<uint8_t> maps_;  // [k][channel][value]: the blend applied k times
};

class blit_backfill {
 public:
  // Starts over rows y0 .. y1 - 1 of `frame` (w x h, as it stands before the first fill or
  // blit) for blits of one blend; `powers` must outlive the drawing. False when it did not
  // settle (see make): then draw forwards.
  bool begin(uint32_t* frame, int32_t w, int32_t h, int32_t y0, int32_t y1, const blit_blend_powers* powers);
  // The whole frame, with its own powers of the blend of rgb at level.
  bool begin(uint32_t* frame, int32_t w, int32_t h, uint32_t rgb, int level);

  // The drawing, called in reverse order (each clipped to the frame and the rows begun):
  // a fill of the inclusive rectangle (x1, y1) - (x2, y2) with the pixel px, clipped as
  // gfx_fill_rect clips it;
  void fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t px);
  // the clipped rectangles of blits drawn between the same two fills (in any order; only
  // their places count, so two side by side on the same rows may come as one).
  void blits(const blit_rect* r, int32_t n);

  // Rows y0 .. y1 - 1 hold a pixel that no later fill settled and whose count of later blits
  // is short of where the blend settles: blits there still change the frame.
  bool counting(int32_t y0, int32_t y1) const;
  // Every pixel settled: the earlier drawing cannot show.
  bool settled() const { return open_total_ == 0; }
  // Writes the pixels no fill settled: what the frame held, through the blits after it.
  void finish();
  // The same when the frame held `under` everywhere before the first fill (a cleared frame
  // left uncleared: its pixels are not read, and every one is written).
  void finish(uint32_t under);

 private:
  void band(int32_t y0, int32_t y1, int32_t x0, int32_t x1);
  void finish_over(bool cleared, uint32_t under);

  uint32_t* frame_ = nullptr;
  int32_t w_ = 0, y0_ = 0, y1_ = 0, words_ = 0, parts_ = 0;
  int settle_ = 0;
  const blit_blend_powers* powers_ = nullptr;
  blit_blend_powers own_;
  // Per row of the band (index y - y0_):
  std::vector<uint8_t> count_;     // per pixel: blits after the fill, up to settle_ (settled: settle_)
  std::vector<uint64_t> done_;     // bit per pixel: settled
  std::vector<uint64_t> part_;     // bit per word of done_: some pixel of it not settled
  std::vector<int32_t> open_;      // pixels not settled
  std::vector<int32_t> lo_, hi_;   // the span holding every pixel still counting (see counting())
  int64_t open_total_ = 0;
  std::vector<int32_t> diff_;    // the sweep's edges of the rectangles across x
  std::vector<uint16_t> cover_;  // the sweep's count across x
  struct edge {
    int32_t y, x0, x1;
  };
  std::vector<edge> starts_, ends_;  // the sweep's rectangles by first row and by row past the last
};

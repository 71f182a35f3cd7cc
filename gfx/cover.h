// Drawing back to front: a mask of the pixels that opaque fills drawn later overwrite. Walking
// a picture's drawing steps from the last to the first, a step whose every pixel the mask
// already holds leaves nothing that shows (each of its pixels is written over, whatever it held,
// before anyone sees it) and can be left out; an opaque fill that does draw then joins the mask.
// Blended steps (anti-aliased edges) only ever get tested: they read what lies under them.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/polyfill.h"

// gfx_line_aa's walk between ends it has already cut (gfx_line_aa_ends): px(x, y) for the
// pixel on the line and the next one across at each step; stops when px answers false (then
// false).
template <typename Px>
bool gfx_line_aa_pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Px px) {
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const bool x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  if (x_major ? x0 > x1 : y0 > y1) {
    const int32_t tx = x0, ty = y0;
    x0 = x1, y0 = y1, x1 = tx, y1 = ty;
  }
  const int32_t start = x_major ? x0 : y0, n = x_major ? x1 - x0 : y1 - y0;
  const int32_t m0 = x_major ? y0 : x0, m1 = x_major ? y1 : x1;
  const int64_t s = n ? (int64_t{m1} * 65536 - int64_t{m0} * 65536) / n : 0;
  int64_t a = int64_t{m0} * 65536;
  for (int32_t k = 0; k <= n; ++k, a += s) {
    const int32_t minor = static_cast<int32_t>(a >> 16);
    if (x_major ? !px(start + k, minor) || !px(start + k, minor + 1) : !px(minor, start + k) || !px(minor + 1, start + k))
      return false;
  }
  return true;
}

// A span of a fill: pixels left .. right of row y.
struct gfx_span {
  int32_t y, left, right;
};

class gfx_cover {
 public:
  // Rows row_lo .. row_hi - 1 of a w x h frame (the band being drawn), nothing held yet.
  // Pixels of other rows count as held: this band never shows them.
  void reset(int32_t w, int32_t h, int32_t row_lo, int32_t row_hi);
  // True when every row of the band is wholly held: nothing drawn earlier can show.
  bool all_held() const { return open_rows_ == 0; }
  bool row_held(int32_t y) const { return y < lo_ || y >= hi_ || full_[static_cast<size_t>(y - lo_)] == words_; }
  // Sets the band's rows not wholly held to `value` on a frame `w` pixels wide (the background
  // under everything; held rows get every pixel written later).
  void fill_open_rows(uint32_t* frame, int32_t w, uint32_t value) const;
  // Sets the band's pixels not held to `value` on a frame of the cover's size (the held ones
  // get written later whatever they hold).
  void fill_open(uint32_t* frame, uint32_t value) const;
  // The same, pixel by pixel.
  void fill_open_ref(uint32_t* frame, uint32_t value) const;
  // Every pixel of the rectangle (corners included) that lies in the frame is held.
  bool rect_hidden(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
  // The same, pixel by pixel.
  bool rect_hidden_ref(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
  // Every pixel gfx_fill_polygon_sized writes for these points is held.
  bool polygon_hidden(const poly_point* points, int n) const;
  // Adds the pixels an opaque gfx_fill_polygon_sized writes for these points; true when one
  // of them was not held yet (the fill shows). With `kept`, the stretch of each of its rows
  // from the first to the last pixel it newly holds is appended there (the rest of the row is
  // written over later anyway, so drawing those alone needs no second walk).
  bool add_polygon(const poly_point* points, int n, std::vector<gfx_span>* kept = nullptr);
  // Every pixel gfx_line_aa writes for this segment is held. Exact for a cover of the
  // screen's size; any other size answers false.
  bool line_aa_hidden(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  // The same for ends in the screen short of its last column and row: the cut changes nothing.
  bool line_aa_hidden_inside(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  // The same, pixel by pixel.
  bool line_aa_hidden_ref(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;

 private:
  bool span_hidden(int32_t y, int32_t left, int32_t right) const;
  bool cut_line_hidden(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;  // ends already cut
  // True when a pixel was newly held.
  bool add_span(int32_t y, int32_t left, int32_t right, int32_t* fresh_left, int32_t* fresh_right);
  bool pixel_held(int32_t x, int32_t y) const {
    if (y < lo_ || y >= hi_) return true;
    const size_t r = static_cast<size_t>(y - lo_);
    return full_[r] == words_ || (bits_[r * words_ + (static_cast<uint32_t>(x) >> 6)] >> (x & 63) & 1);
  }
  int32_t w_ = 0, h_ = 0, lo_ = 0, hi_ = 0, words_ = 0, open_rows_ = 0;
  std::vector<uint64_t> bits_;
  uint64_t last_word_ = 0;    // the frame's bits in a row's last word
  std::vector<int32_t> full_;  // words of each band row wholly held
};

// A box of faces filled and then edged (gfx_fill_polygon at opacity 255, then gfx_line_aa
// p0-p1, p1-p2, p2-p3, p3-p0 at opacity 255 between the truncated corners), face after face.
// Its steps, in drawing order: bit 5k the fill of face k, bits 5k + 1 .. 5k + 4 its edges.
constexpr int32_t gfx_edged_faces_max = 6;
// The pixels the fills and edges of `count` faces may write lie inside r = {x0, y0, x1, y1}
// (corners included); false when a corner lies too far out for so near a bound.
bool gfx_edged_faces_reach(const poly_point (*faces)[4], int count, int64_t* r);
// The same, corner by corner.
bool gfx_edged_faces_reach_ref(const poly_point (*faces)[4], int count, int64_t* r);
// With every corner of a face a whole number in the screen short of its last column and row,
// no edge gets cut and every crossing of the fill lies between its edge's corners: the fill and
// the edges write only pixels of [min x, max x + 1] x [min y, max y + 1] (an edge's far pixel
// one past), the fill alone only [min x, max x] x [min y + 1, max y]. The first rectangle in r;
// false for any other face.
bool gfx_edged_face_tight_reach(const poly_point* face, int64_t* r);
// The same, corner by corner.
bool gfx_edged_face_tight_reach_ref(const poly_point* face, int64_t* r);
// The steps of `count` faces that can still show over what `cover` holds; their fills join it.
// reach_tested: the caller found the faces' reach not wholly held already. With `kept` (and
// `fills`, count + 1 entries), the fills' newly held stretches (as add_polygon keeps them) are
// appended to kept, face f's at kept[fills[f + 1] .. fills[f] - 1] (the faces are taken last
// to first).
uint32_t gfx_cover_edged_faces(gfx_cover* cover, const poly_point (*faces)[4], int count,
                               bool reach_tested = false, std::vector<gfx_span>* kept = nullptr,
                               uint32_t* fills = nullptr);
// Draws the given steps of the faces into rows row_lo .. row_hi - 1 of the screen-sized frame;
// face k in rgb[k]. All steps of all rows: the box as drawn face after face. With `kept` and
// `fills` from gfx_cover_edged_faces on a cover of the screen's size and these rows, the fills
// write the kept spans.
void gfx_draw_edged_faces(uint32_t* frame, int32_t row_lo, int32_t row_hi, const poly_point (*faces)[4],
                          const uint8_t* const* rgb, int count, uint32_t steps, const gfx_span* kept = nullptr,
                          const uint32_t* fills = nullptr);

// A box with steps that show: its number, the steps, and where its kept spans lie (as
// gfx_cover_edged_faces's fills).
struct gfx_shown_box {
  int32_t box;
  uint32_t steps;
  uint32_t fills[gfx_edged_faces_max + 1];
};
// Shown boxes, nearest first.
using gfx_shown_boxes = std::vector<gfx_shown_box>;
// Walks boxes end - 1 .. first back to front against the cover (faces_of(i, f) writes box i's
// `count` faces into f, or answers false for a box with nothing left showing) until it holds
// the whole band, adding to `shown` each box that has a step left showing. reach_tested: as
// for gfx_cover_edged_faces, for every box faces_of writes; kept: the fills' spans, as there.
template <typename FacesOf>
void gfx_cover_boxes(gfx_cover* cover, int32_t first, int32_t end, int count, FacesOf faces_of,
                     gfx_shown_boxes* shown, bool reach_tested = false, std::vector<gfx_span>* kept = nullptr) {
  poly_point f[gfx_edged_faces_max][4];
  gfx_shown_box b{};
  for (int32_t i = end; i-- > first && !cover->all_held();) {
    if (!faces_of(i, f)) continue;
    b.steps = gfx_cover_edged_faces(cover, f, count, reach_tested, kept, b.fills);
    if (b.steps) {
      b.box = i;
      shown->push_back(b);
    }
  }
}

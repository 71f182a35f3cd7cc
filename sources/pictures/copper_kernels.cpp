/*
 * Mixes coloured lines into a 32-bit frame: each channel becomes the colour's share at level l
 * plus the old pixel's share at 127 - l, both looked up in coltab rows of 256 entries.
 * copper_lines_draw hands a list of lines sharing one set of pieces to draw_rows or draw_columns;
 * copper_line and copper_lines_draw_ref do the same work line by line. A later line mixes with
 * what an earlier one left, so loops may be rearranged only if every pixel keeps its order of
 * lines and pieces.
 */
#include "sources/pictures/copper_kernels.h"

#include <algorithm>
#include <vector>

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// r, g and b are already weighted, so only the old pixel goes through keep. The mask on each sum
// stops a carry into the next channel, and the top byte passes through.
inline uint32_t blend(uint32_t v, uint32_t r, uint32_t g, uint32_t b, const uint8_t* keep) {
  return (v & 0xFF000000u) | ((r + keep[(v >> 16) & 255]) & 255) << 16 | ((g + keep[(v >> 8) & 255]) & 255) << 8 |
         ((b + keep[v & 255]) & 255);
}

// k counts 32nds of the line's level: k = 16 at level 100 gives 50. The clamp keeps both the
// result and 127 minus it valid as coltab rows.
inline int32_t level_of(int32_t k, int32_t L) {
  const int32_t l = (k * L) >> 5;
  return l < 0 ? 0 : l > 127 ? 127 : l;
}

// One pixel of a column pass: where it goes in the row and what it adds.
struct column_dot {
  int32_t at;
  uint8_t r, g, b, keep;
};

void draw_rows(uint32_t* frame, const copper_lines& l, int32_t y0, int32_t y1) {
  const int32_t w = screen_width;
  for (int32_t i = 0; i < l.count; ++i) {
    const int32_t y = l.at[i];
    if (y < y0 || y >= y1) continue;
    uint32_t* row = frame + int64_t{y} * w;
    const uint8_t* colour = l.colour[i];
    for (int32_t p = 0; p < l.piece_count; ++p) {
      const copper_piece& c = l.pieces[p];
      const int32_t lo = c.lo < 0 ? 0 : c.lo, hi = c.hi >= w ? w - 1 : c.hi;
      const int32_t lv = level_of(c.k, l.level[i]);
      const uint8_t* keep = coltab + (127 - lv) * 256;
      const uint8_t* col = coltab + lv * 256;
      const uint32_t b = col[colour[2]], g = col[colour[1]], r = col[colour[0]];
      for (int32_t x = lo; x <= hi; ++x) row[x] = blend(row[x], r, g, b, keep);
    }
  }
}

constexpr int32_t kBand = 8;

thread_local std::vector<column_dot> dots;

#if defined(__SSE2__)
// Four pixels: B, G, R become add + v x keep / 127 rounded down (the colour table's own rule;
// the quotient as one high multiply and a shift, exact up to 255 x 127), the fourth byte stays.
inline __m128i blend4(__m128i p, __m128i add, __m128i keep) {
  // 33027 is 2^22 / 127 rounded up; the high multiply and the shift by 6 together divide by 2^22.
  // For 255 x 127 = 32385 the high half is 16320, and 16320 >> 6 is 255.
  const __m128i zero = _mm_setzero_si128(), m = _mm_set1_epi16(static_cast<int16_t>(33027)), low = _mm_set1_epi16(0xFF);
  auto half = [&](__m128i v) {
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(v, keep), m), 6);
    return _mm_and_si128(_mm_add_epi16(q, add), low);
  };
  const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero)), half(_mm_unpackhi_epi8(p, zero)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(p, alpha));
}

// The dots over rows a .. z - 1, eight rows at a time turned into columns of eight pixels in a
// row of their own, so each dot blends two vectors.
void dots_formula(uint32_t* frame, int32_t w, int32_t a, int32_t z) {
  thread_local std::vector<uint32_t> cols;
  int32_t x0 = w, x1 = -1;
  for (const column_dot& d : dots) {
    x0 = d.at < x0 ? d.at : x0;
    x1 = d.at > x1 ? d.at : x1;
  }
  if (x1 < x0) return;
  cols.resize(size_t(x1 - x0 + 1) * kBand);
  for (int32_t yb = a; yb < z; yb += kBand) {
    const int32_t n = z - yb < kBand ? z - yb : kBand;
    uint32_t* rows[kBand];
    // In a short last band the spare entries repeat the last real row, so the gather below stays
    // inside the stretch; only the first n rows are written back.
    for (int32_t r = 0; r < kBand; ++r) rows[r] = frame + int64_t{yb + (r < n ? r : n - 1)} * w;
    uint32_t* c = cols.data();
    for (int32_t x = x0; x <= x1; ++x, c += kBand)
      for (int32_t r = 0; r < kBand; ++r) c[r] = rows[r][x];
    for (const column_dot& d : dots) {
      auto* v = reinterpret_cast<__m128i*>(cols.data() + size_t(d.at - x0) * kBand);
      // The 16-bit lanes follow the unpacked pixel's order, B, G, R, with zero for the fourth,
      // which blend4 restores from the pixel anyway.
      const __m128i add = _mm_set1_epi64x(int64_t{d.b} | int64_t{d.g} << 16 | int64_t{d.r} << 32);
      const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(d.keep));
      _mm_storeu_si128(v, blend4(_mm_loadu_si128(v), add, keep));
      _mm_storeu_si128(v + 1, blend4(_mm_loadu_si128(v + 1), add, keep));
    }
    c = cols.data();
    for (int32_t x = x0; x <= x1; ++x, c += kBand)
      for (int32_t r = 0; r < n; ++r) rows[r][x] = c[r];
  }
}
constexpr bool formula_allowed = true;
#else
void dots_formula(uint32_t*, int32_t, int32_t, int32_t) {}
constexpr bool formula_allowed = false;
#endif

// Rows between two piece ends see the same pieces: their dots are listed once, then every row
// of the stretch takes them in order.
void draw_columns(uint32_t* frame, const copper_lines& l, int32_t y0, int32_t y1) {
  const int32_t w = screen_width;
  // The vector path computes the products instead of reading coltab, so it may run only while the
  // table's rows agree with that formula.
  const bool formula = formula_allowed && coltab_rows_follow_formula(0, 128);
  thread_local std::vector<int32_t> ends;
  ends.clear();
  ends.push_back(y0);
  ends.push_back(y1);
  for (int32_t p = 0; p < l.piece_count; ++p) {
    const copper_piece& c = l.pieces[p];
    // Cuts fall on a piece's first row and on the row after its last: pieces 0..9 and 10..19 with
    // y0 = 0 and y1 = 20 give 0, 10 and 20.
    if (c.lo > y0 && c.lo < y1) ends.push_back(c.lo);
    if (c.hi + 1 > y0 && c.hi + 1 < y1) ends.push_back(c.hi + 1);
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  thread_local std::vector<int32_t> inside;
  for (size_t e = 0; e + 1 < ends.size(); ++e) {
    const int32_t a = ends[e], z = ends[e + 1];
    dots.clear();
    inside.clear();
    // No piece starts or ends between two cuts, so testing row a answers for the whole stretch.
    // Piece order is kept because overlapping pieces mix.
    for (int32_t p = 0; p < l.piece_count; ++p)
      if (l.pieces[p].lo <= a && l.pieces[p].hi >= a) inside.push_back(p);
    if (inside.empty()) continue;
    for (int32_t i = 0; i < l.count; ++i) {
      if (l.at[i] < 0 || l.at[i] >= w) continue;
      const uint8_t* colour = l.colour[i];
      for (const int32_t q : inside) {
        const int32_t lv = level_of(l.pieces[q].k, l.level[i]);
        const uint8_t* col = coltab + lv * 256;
        // The last value serves the scalar loop as a coltab row number and dots_formula as a
        // multiplier.
        dots.push_back({l.at[i], col[colour[0]], col[colour[1]], col[colour[2]], static_cast<uint8_t>(127 - lv)});
      }
    }
    // Eight rows at a time, dot by dot: the rows are independent work for the processor, and
    // the eight rows stay in its nearest cache while every dot passes over them.
    if (formula) {
      dots_formula(frame, w, a, z);
      continue;
    }
    const column_dot* d = dots.data();
    const size_t count = dots.size();
    for (int32_t yb = a; yb < z; yb += kBand) {
      const int32_t ye = z - yb < kBand ? z : yb + kBand;
      uint32_t* rows = frame + int64_t{yb} * w;
      for (size_t k = 0; k < count; ++k) {
        const uint8_t* keep = coltab + d[k].keep * 256;
        uint32_t* px = rows + d[k].at;
        for (int32_t y = yb; y < ye; ++y, px += w) *px = blend(*px, d[k].r, d[k].g, d[k].b, keep);
      }
    }
  }
}
}  // namespace

void copper_line(uint32_t* frame, bool vertical, int32_t at, int32_t from, int32_t to, const uint8_t* colour,
                 int32_t level) {
  if (!frame || !colour || !coltab) return;
  const int32_t across = vertical ? screen_width : screen_height;
  const int32_t along = vertical ? screen_height : screen_width;
  if (at < 0 || at >= across) return;
  // Reversed ends are swapped here; draw_rows and draw_columns draw nothing for a piece with lo
  // above hi.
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
  for (int32_t k = from; k <= to; ++k, p += stride) *p = blend(*p, r, g, b, keep);
}

void copper_lines_draw_ref(uint32_t* frame, const copper_lines& l) {
  for (int32_t i = 0; i < l.count; ++i)
    for (int32_t p = 0; p < l.piece_count; ++p)
      copper_line(frame, l.vertical, l.at[i], l.pieces[p].lo, l.pieces[p].hi, l.colour[i],
                  (l.pieces[p].k * l.level[i]) >> 5);
}

// y0 is inclusive and y1 exclusive. No pixel outside those rows is touched, so drawing a frame in
// separate bands gives the same picture as one call.
void copper_lines_draw(uint32_t* frame, const copper_lines& l, int32_t y0, int32_t y1) {
  if (!frame || !coltab || l.count <= 0 || l.piece_count <= 0) return;
  if (y0 < 0) y0 = 0;
  if (y1 > screen_height) y1 = screen_height;
  if (y0 >= y1) return;
  if (l.vertical) draw_columns(frame, l, y0, y1);
  else draw_rows(frame, l, y0, y1);
}

// Scales each channel by level / 256, rounded down: 200 at level 128 becomes 100, and 255 at level
// 255 becomes 254. The top byte comes out zero, unlike in blend. A level up to 256 keeps each
// product inside its channel.
void copper_tint_span(uint32_t* p, int64_t n, uint32_t level) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t v = p[i];
    p[i] = (((v >> 16) & 255) * level >> 8) << 16 | (((v >> 8) & 255) * level >> 8) << 8 | ((v & 255) * level >> 8);
  }
}

#include "gfx/cover.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/mem.h"
#include "core/num.h"
#include "gfx/clip.h"
#include "gfx/line_kernels.h"
#include "gfx/lines.h"
#include "gfx/poly_spans.h"


void gfx_cover::reset(int32_t w, int32_t h, int32_t row_lo, int32_t row_hi) {
  w_ = std::max(w, 0);
  h_ = std::max(h, 0);
  lo_ = std::clamp(row_lo, 0, h_);
  hi_ = std::clamp(row_hi, lo_, h_);
  words_ = (w_ + 63) / 64;
  const size_t rows = static_cast<size_t>(hi_ - lo_);
  bits_.assign(rows * static_cast<size_t>(words_), 0);
  full_.assign(rows, 0);
  last_word_ = w_ & 63 ? (uint64_t{1} << (w_ & 63)) - 1 : ~uint64_t{0};
  open_rows_ = w_ > 0 ? hi_ - lo_ : 0;
}

bool gfx_cover::span_hidden(int32_t y, int32_t left, int32_t right) const {
  const size_t r = static_cast<size_t>(y - lo_);
  if (full_[r] == words_) return true;
  const uint64_t* row = bits_.data() + r * words_;
  const int32_t a = left >> 6, b = right >> 6;
  const uint64_t first = ~uint64_t{0} << (left & 63), last = ~uint64_t{0} >> (63 - (right & 63));
  if (a == b) return (row[a] & first & last) == (first & last);
  if ((row[a] & first) != first || (row[b] & last) != last) return false;
  for (int32_t k = a + 1; k < b; ++k)
    if (~row[k]) return false;
  return true;
}

// Called for every span of every fill the cover takes: kept inline in the span walk. A row
// counts its wholly held words (no bit counts): all of them, and the row is held. The pixels
// newly held lie in *fresh_left .. *fresh_right (set only when there are some).
[[gnu::always_inline]] inline bool gfx_cover::add_span(int32_t y, int32_t left, int32_t right, int32_t* fresh_left,
                                                       int32_t* fresh_right) {
  const size_t r = static_cast<size_t>(y - lo_);
  if (full_[r] == words_) return false;
  uint64_t* row = bits_.data() + r * words_;
  const int32_t a = left >> 6, b = right >> 6;
  const uint64_t first = ~uint64_t{0} << (left & 63), last = ~uint64_t{0} >> (63 - (right & 63));
  bool added = false;
  int32_t filled = 0;
  const auto put = [&](int32_t k, uint64_t m) {
    const uint64_t was = row[k], fresh = m & ~was;
    if (!fresh) return;
    if (!added) *fresh_left = 64 * k + std::countr_zero(fresh);
    *fresh_right = 64 * k + 63 - std::countl_zero(fresh);
    const uint64_t now = was | m;
    row[k] = now;
    added = true;
    filled += now == (k == words_ - 1 ? last_word_ : ~uint64_t{0});
  };
  if (a == b) {
    put(a, first & last);
  } else {
    put(a, first);
    for (int32_t k = a + 1; k < b; ++k) put(k, ~uint64_t{0});
    put(b, last);
  }
  if (filled) {
    full_[r] += filled;
    if (full_[r] == words_) --open_rows_;
  }
  return added;
}

void gfx_cover::fill_open_rows(uint32_t* frame, int32_t w, uint32_t value) const {
  if (!frame) return;
  for (int32_t y = lo_; y < hi_; ++y)
    if (!row_held(y)) std::fill(frame + int64_t{y} * w, frame + int64_t{y + 1} * w, value);
}

void gfx_cover::fill_open(uint32_t* frame, uint32_t value) const {
  if (!frame) return;
  for (int32_t y = lo_; y < hi_; ++y) {
    const size_t r = static_cast<size_t>(y - lo_);
    uint32_t* out = frame + int64_t{y} * w_;
    if (full_[r] == words_) continue;
    const uint64_t* row = bits_.data() + r * words_;
    for (int32_t k = 0; k < words_; ++k, out += 64) {
      const int32_t n = std::min(64, w_ - 64 * k);
      const uint64_t frame_bits = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
      uint64_t open = ~row[k] & frame_bits;
      if (open == frame_bits) {
        std::fill(out, out + n, value);
        continue;
      }
      for (; open; open &= open - 1) out[std::countr_zero(open)] = value;
    }
  }
}

void gfx_cover::fill_open_ref(uint32_t* frame, uint32_t value) const {
  if (!frame) return;
  for (int32_t y = lo_; y < hi_; ++y)
    for (int32_t x = 0; x < w_; ++x)
      if (!pixel_held(x, y)) frame[int64_t{y} * w_ + x] = value;
}

bool gfx_cover::rect_hidden(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, w_ - 1);
  y0 = std::max<int64_t>(y0, lo_);
  y1 = std::min<int64_t>(y1, hi_ - 1);
  if (x0 > x1 || y0 > y1) return true;
  // A row's bits alone tell: a wholly held row has every bit of the frame set.
  const int32_t a = static_cast<int32_t>(x0 >> 6), b = static_cast<int32_t>(x1 >> 6);
  const uint64_t first = ~uint64_t{0} << (x0 & 63), last = ~uint64_t{0} >> (63 - (x1 & 63));
  const uint64_t* row = bits_.data() + static_cast<size_t>(y0 - lo_) * words_;
  const uint64_t* const end = row + static_cast<size_t>(y1 - y0 + 1) * words_;
  if (a == b) {
    const uint64_t m = first & last;
    for (; row != end; row += words_)
      if ((row[a] & m) != m) return false;
    return true;
  }
  for (; row != end; row += words_) {
    if ((row[a] & first) != first || (row[b] & last) != last) return false;
    for (int32_t k = a + 1; k < b; ++k)
      if (~row[k]) return false;
  }
  return true;
}

bool gfx_cover::rect_hidden_ref(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
  for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, h_ - 1); ++y)
    for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, w_ - 1); ++x)
      if (!pixel_held(static_cast<int32_t>(x), static_cast<int32_t>(y))) return false;
  return true;
}

bool gfx_cover::polygon_hidden(const poly_point* points, int n) const {
  if (lo_ >= hi_) return true;
  return gfx_polygon_spans(w_, h_, lo_, hi_, points, n,
                           [&](int32_t y, int32_t l, int32_t r) { return span_hidden(y, l, r); });
}

bool gfx_cover::add_polygon(const poly_point* points, int n, std::vector<gfx_span>* kept) {
  if (lo_ >= hi_) return false;
  bool added = false;
  if (!kept) {
    gfx_polygon_spans(w_, h_, lo_, hi_, points, n, [&](int32_t y, int32_t l, int32_t r) {
      int32_t fl, fr;
      if (add_span(y, l, r, &fl, &fr)) added = true;
      return true;
    });
    return added;
  }
  // Pixels held already get written over later whatever the fill leaves there: only the
  // stretch of each row's newly held ones is kept.
  gfx_polygon_spans(w_, h_, lo_, hi_, points, n, [&](int32_t y, int32_t l, int32_t r) {
    int32_t fl, fr;
    if (add_span(y, l, r, &fl, &fr)) {
      added = true;
      kept->push_back({y, fl, fr});
    }
    return true;
  });
  return added;
}

bool gfx_cover::line_aa_hidden(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  if (w_ != screen_width || h_ != screen_height) return false;
  if (!gfx_line_aa_ends(&x0, &y0, &x1, &y1)) return true;  // the line draws nothing
  return cut_line_hidden(x0, y0, x1, y1);
}

bool gfx_cover::line_aa_hidden_inside(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  if (w_ != screen_width || h_ != screen_height) return false;
  return cut_line_hidden(x0, y0, x1, y1);
}

bool gfx_cover::cut_line_hidden(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  if (std::max(y0, y1) + 1 < lo_ || std::min(y0, y1) >= hi_) return true;
  // gfx_line_aa_pixels's walk, its pixels tested a stretch at a time.
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const bool x_major = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  if (x_major ? x0 > x1 : y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int32_t start = x_major ? x0 : y0, n = x_major ? x1 - x0 : y1 - y0;
  const int32_t m0 = x_major ? y0 : x0, m1 = x_major ? y1 : x1;
  const int64_t s = n ? (int64_t{m1} * 65536 - int64_t{m0} * 65536) / n : 0;
  if (x_major) {
    // The rows of the pair change only with the minor coordinate: a wholly held row (or one
    // outside the band) reads as a word of ones.
    static const uint64_t ones = ~uint64_t{0};
    const auto row_of = [&](int32_t y, uint32_t* mask) {
      if (y < lo_ || y >= hi_ || full_[static_cast<size_t>(y - lo_)] == words_) {
        *mask = 0;
        return &ones;
      }
      *mask = ~uint32_t{0};
      return bits_.data() + static_cast<size_t>(y - lo_) * words_;
    };
    int64_t a = int64_t{m0} * 65536;
    int32_t minor = static_cast<int32_t>(a >> 16);
    uint32_t mask_a, mask_b;
    const uint64_t* row_a = row_of(minor, &mask_a);
    const uint64_t* row_b = row_of(minor + 1, &mask_b);
    for (int32_t k = 0; k <= n; ++k, a += s) {
      const int32_t m = static_cast<int32_t>(a >> 16);
      if (m != minor) {
        minor = m;
        row_a = row_of(minor, &mask_a);
        row_b = row_of(minor + 1, &mask_b);
      }
      const uint32_t x = static_cast<uint32_t>(start + k);
      if (!(row_a[(x >> 6) & mask_a] >> (x & 63) & 1) || !(row_b[(x >> 6) & mask_b] >> (x & 63) & 1)) return false;
    }
    return true;
  }
  // Along y: only the steps on the band's rows, each a pair of pixels side by side.
  const int32_t k_first = std::max(0, lo_ - start), k_last = std::min(n, hi_ - 1 - start);
  int64_t a = int64_t{m0} * 65536 + int64_t{k_first} * s;
  for (int32_t k = k_first; k <= k_last; ++k, a += s) {
    const size_t r = static_cast<size_t>(start + k - lo_);
    if (full_[r] == words_) continue;
    const uint32_t x = static_cast<uint32_t>(a >> 16);
    const uint64_t* row = bits_.data() + r * words_;
    if (!(row[x >> 6] >> (x & 63) & 1) || !(row[(x + 1) >> 6] >> ((x + 1) & 63) & 1)) return false;
  }
  return true;
}

bool gfx_cover::line_aa_hidden_ref(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  if (w_ != screen_width || h_ != screen_height) return false;
  if (!gfx_line_aa_ends(&x0, &y0, &x1, &y1)) return true;  // the line draws nothing
  if (std::max(y0, y1) + 1 < lo_ || std::min(y0, y1) >= hi_) return true;
  return gfx_line_aa_pixels(x0, y0, x1, y1, [&](int32_t x, int32_t y) { return pixel_held(x, y); });
}

namespace {
// Corners as the edges take them.
void edge_corners(const poly_point* f, int32_t* x, int32_t* y) {
  for (int k = 0; k < 4; ++k) {
    x[k] = num_trunc_i32(f[k].x);
    y[k] = num_trunc_i32(f[k].y);
  }
}

// Beyond this a float's crossings and cuts may stray a pixel or more from the corners.
constexpr float near_limit = 1048576.0f;
}  // namespace

bool gfx_edged_faces_reach(const poly_point (*faces)[4], int count, int64_t* r) {
#if defined(__x86_64__)
  if (!faces || count < 1) return false;
  // Two corners a vector: lanes x, y, x, y. The bounds are the same whatever order the corners
  // are taken in (near ones are finite, and a zero's sign floors and ceils alike).
  const float* p = &faces[0][0].x;
  __m128 lo = _mm_loadu_ps(p), hi = lo;
  __m128 near = _mm_castsi128_ps(_mm_set1_epi32(-1));
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), limit = _mm_set1_ps(near_limit);
  for (int k = 0; k < 2 * count; ++k) {
    const __m128 v = _mm_loadu_ps(p + 4 * k);
    lo = _mm_min_ps(lo, v);
    hi = _mm_max_ps(hi, v);
    near = _mm_and_ps(near, _mm_cmplt_ps(_mm_and_ps(v, magnitude), limit));  // false for NaN too
  }
  if (_mm_movemask_ps(near) != 15) return false;
  lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
  hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
  // Floors of x0, y0, -x1, -y1 (ceil(v) = -floor(-v)): near values truncate exactly, and a
  // truncation above its value is one too high.
  const __m128 v = _mm_movelh_ps(lo, _mm_xor_ps(hi, _mm_set1_ps(-0.0f)));
  __m128i t = _mm_cvttps_epi32(v);
  t = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v)));
  alignas(16) int32_t f[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(f), t);
  r[0] = int64_t{f[0]} - 3;
  r[1] = int64_t{f[1]} - 3;
  r[2] = 3 - int64_t{f[2]};
  r[3] = 3 - int64_t{f[3]};
  return true;
#else
  return gfx_edged_faces_reach_ref(faces, count, r);
#endif
}

bool gfx_edged_faces_reach_ref(const poly_point (*faces)[4], int count, int64_t* r) {
  if (!faces || count < 1) return false;
  // With corners near the frame, fills and edges stay within two pixels of them (truncated
  // crossings and corners, the far pixel of an edge's pair); three leave a pixel to spare.
  float x0 = faces[0][0].x, x1 = x0, y0 = faces[0][0].y, y1 = y0;
  bool near = true;
  for (int f = 0; f < count; ++f)
    for (int k = 0; k < 4; ++k) {
      const poly_point& p = faces[f][k];
      near &= std::fabs(p.x) < near_limit && std::fabs(p.y) < near_limit;  // false for NaN too
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  if (!near) return false;
  r[0] = static_cast<int64_t>(std::floor(x0)) - 3;
  r[1] = static_cast<int64_t>(std::floor(y0)) - 3;
  r[2] = static_cast<int64_t>(std::ceil(x1)) + 3;
  r[3] = static_cast<int64_t>(std::ceil(y1)) + 3;
  return true;
}

bool gfx_edged_face_tight_reach(const poly_point* face, int64_t* r) {
  if (!face) return false;
#if defined(__x86_64__)
  // Two corners a vector, lanes x, y, x, y: each a whole number (its truncation converts back
  // to it; NaN and huge values fail) between 0 and the screen's size less two.
  const __m128 a = _mm_loadu_ps(&face[0].x), b = _mm_loadu_ps(&face[2].x);
  const float w = static_cast<float>(screen_width - 2), h = static_cast<float>(screen_height - 2);
  const __m128 limit = _mm_setr_ps(w, h, w, h), zero = _mm_setzero_ps();
  const auto fits = [&](__m128 v) {
    const __m128 whole = _mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(v)), v);
    return _mm_movemask_ps(_mm_and_ps(whole, _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(v, limit)))) == 15;
  };
  if (!fits(a) || !fits(b)) return false;
  __m128 lo = _mm_min_ps(a, b), hi = _mm_max_ps(a, b);
  lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
  hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
  alignas(16) int32_t v[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_cvttps_epi32(_mm_movelh_ps(lo, hi)));
  r[0] = v[0];
  r[1] = v[1];
  r[2] = int64_t{v[2]} + 1;
  r[3] = int64_t{v[3]} + 1;
  return true;
#else
  return gfx_edged_face_tight_reach_ref(face, r);
#endif
}

bool gfx_edged_face_tight_reach_ref(const poly_point* face, int64_t* r) {
  if (!face) return false;
  for (int k = 0; k < 4; ++k) {
    const double x = face[k].x, y = face[k].y;
    if (!(x >= 0 && y >= 0 && x <= screen_width - 2 && y <= screen_height - 2 && x == std::floor(x) &&
          y == std::floor(y)))
      return false;
  }
  double x0 = face[0].x, y0 = face[0].y, x1 = x0, y1 = y0;
  for (int k = 1; k < 4; ++k) {
    x0 = std::min<double>(x0, face[k].x);
    y0 = std::min<double>(y0, face[k].y);
    x1 = std::max<double>(x1, face[k].x);
    y1 = std::max<double>(y1, face[k].y);
  }
  r[0] = static_cast<int64_t>(x0);
  r[1] = static_cast<int64_t>(y0);
  r[2] = static_cast<int64_t>(x1) + 1;
  r[3] = static_cast<int64_t>(y1) + 1;
  return true;
}

uint32_t gfx_cover_edged_faces(gfx_cover* cover, const poly_point (*faces)[4], int count, bool reach_tested,
                               std::vector<gfx_span>* kept, uint32_t* fills) {
  count = std::clamp(count, 0, gfx_edged_faces_max);
  const uint32_t all = (uint32_t{1} << (5 * count)) - 1;
  if (!fills) kept = nullptr;
  if (kept) std::fill(fills, fills + count + 1, static_cast<uint32_t>(kept->size()));
  if (!cover || !faces || count == 0) return all;
  int64_t r[4];
  if (!reach_tested && gfx_edged_faces_reach(faces, count, r) && cover->rect_hidden(r[0], r[1], r[2], r[3]))
    return 0;
  uint32_t steps = 0;
  for (int f = count - 1; f >= 0; --f) {
    // A face whose own reach is held shows neither its fill nor its edges. The tight reach
    // lies inside the loose one: when it is open, so is the loose one.
    const bool tight = gfx_edged_face_tight_reach(faces[f], r);
    if ((tight || gfx_edged_faces_reach(faces + f, 1, r)) && cover->rect_hidden(r[0], r[1], r[2], r[3])) continue;
    int32_t x[4], y[4];
    edge_corners(faces[f], x, y);
    for (int k = 3; k >= 0; --k) {
      const int j = (k + 1) & 3;
      // A tight face's edges lie inside the screen's cut: nothing to cut.
      const bool hidden = tight ? cover->line_aa_hidden_inside(x[k], y[k], x[j], y[j])
                                : cover->line_aa_hidden(x[k], y[k], x[j], y[j]);
      if (!hidden) steps |= uint32_t{1} << (5 * f + 1 + k);
    }
    // Within the tight reach the fill alone keeps to rows min y + 1 .. max y and columns
    // min x .. max x: held there, it adds nothing and its spans need no walk.
    if (!(tight && cover->rect_hidden(r[0], r[1] + 1, r[2] - 1, r[3] - 1)) && cover->add_polygon(faces[f], 4, kept))
      steps |= uint32_t{1} << (5 * f);
    if (kept) fills[f] = static_cast<uint32_t>(kept->size());
  }
  return steps;
}

void gfx_draw_edged_faces(uint32_t* frame, int32_t row_lo, int32_t row_hi, const poly_point (*faces)[4],
                          const uint8_t* const* rgb, int count, uint32_t steps, const gfx_span* kept,
                          const uint32_t* fills) {
  if (!frame || !faces || !rgb) return;
  count = std::clamp(count, 0, gfx_edged_faces_max);
  const gfx_row_window window(row_lo, row_hi);
  const int32_t W = screen_width, H = screen_height;
  const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x <= W - 2 && y <= H - 2; };
  line_aa_job job{};
  job.frame = frame;
  job.width = W;
  job.step = 1;
  job.row_lo = std::max(row_lo, 0);
  job.row_hi = std::min(row_hi, H);
  for (int f = 0; f < count; ++f) {
    const poly_point* p = faces[f];
    if (steps >> (5 * f) & 1) {
      if (kept && fills) {
        const uint32_t solid = uint32_t{rgb[f][0]} << 16 | uint32_t{rgb[f][1]} << 8 | rgb[f][2];
        for (uint32_t s = fills[f + 1]; s < fills[f]; ++s) {
          uint32_t* row = frame + int64_t{kept[s].y} * screen_width;
          std::fill(row + kept[s].left, row + kept[s].right + 1, solid);
        }
      } else {
        gfx_fill_polygon_rows(frame, screen_width, screen_height, row_lo, row_hi, rgb[f], p, 4, 255);
      }
    }
    for (int k = 0; k < 4; ++k) {
      if (!(steps >> (5 * f + 1 + k) & 1)) continue;
      const poly_point& a = p[k];
      const poly_point& b = p[(k + 1) & 3];
      const int32_t x0 = num_trunc_i32(a.x), y0 = num_trunc_i32(a.y), x1 = num_trunc_i32(b.x), y1 = num_trunc_i32(b.y);
      if (inside(x0, y0) && inside(x1, y1) && rgb[f]) {
        // gfx_line_aa's own walk: the cut leaves such ends as they are.
        if (std::max(y0, y1) + 1 < job.row_lo || std::min(y0, y1) >= job.row_hi) continue;
        job.x0 = x0, job.y0 = y0, job.x1 = x1, job.y1 = y1;
        job.bgr[0] = rgb[f][2], job.bgr[1] = rgb[f][1], job.bgr[2] = rgb[f][0];
        line_aa_walk(job);
      } else {
        gfx_line_aa(frame, x0, y0, x1, y1, rgb[f], 255, 0);
      }
    }
  }
}

#include "gfx/blit_backfill.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gfx/coltab.h"

#include "gfx/kernel_clones.h"

namespace {
// count = min(top, count + cover) across a row.
SORM_CLONES void add_counts(uint8_t* count, const uint16_t* cover, int32_t n, uint8_t top) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = uint32_t{count[i]} + cover[i];
    count[i] = static_cast<uint8_t>(c < top ? c : top);
  }
}

SORM_CLONES void add_span(uint16_t* cover, int32_t x0, int32_t x1, int step) {
  for (int32_t x = x0; x < x1; ++x) cover[x] = static_cast<uint16_t>(cover[x] + step);
}

// cover[x] = min(65535, diff[x0] + .. + diff[x]) for x0 <= x < x1. Edges are few: a stretch of
// eight without one takes the running count whole.
void sum_edges(const int32_t* diff, uint16_t* cover, int32_t x0, int32_t x1) {
  int32_t run = 0;
  int32_t x = x0;
  while (x < x1) {
    if (x + 8 <= x1) {
      uint64_t d[4];
      std::memcpy(d, diff + x, sizeof d);
      if (!(d[0] | d[1] | d[2] | d[3])) {
        const auto c = static_cast<uint16_t>(std::min(run, 65535));
        for (int k = 0; k < 8; ++k) cover[x + k] = c;
        x += 8;
        continue;
      }
    }
    const int32_t end = std::min(x + 8, x1);
    for (; x < end; ++x) {
      run += diff[x];
      cover[x] = static_cast<uint16_t>(std::min(run, 65535));
    }
  }
}
}  // namespace


bool blit_blend_powers::make(uint32_t rgb, int level) {
  settle_ = -1;
  if (!coltab || level < 0 || level > 127) return false;
  // The blend of one channel: d -> row[L][c] + row[127 - L][d], as the blits compute it.
  const uint8_t* up = coltab + level * 256;
  const uint8_t* down = coltab + (127 - level) * 256;
  const uint8_t c[3] = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)};
  maps_.resize(768);
  for (int ch = 0; ch < 3; ++ch)
    for (int v = 0; v < 256; ++v) maps_[ch * 256 + v] = static_cast<uint8_t>(v);
  for (int k = 0; k < 256; ++k) {
    maps_.resize(static_cast<size_t>(k + 2) * 768);
    const uint8_t* prev = maps_.data() + static_cast<size_t>(k) * 768;
    uint8_t* next = maps_.data() + static_cast<size_t>(k + 1) * 768;
    for (int ch = 0; ch < 3; ++ch)
      for (int v = 0; v < 256; ++v)
        next[ch * 256 + v] = static_cast<uint8_t>(up[c[ch]] + down[prev[ch * 256 + v]]);
    if (!std::memcmp(prev, next, 768)) {
      settle_ = k;
      return true;
    }
  }
  return false;
}

bool blit_backfill::begin(uint32_t* frame, int32_t w, int32_t h, uint32_t rgb, int level) {
  open_total_ = 0;
  return own_.make(rgb, level) && begin(frame, w, h, 0, h, &own_);
}

bool blit_backfill::begin(uint32_t* frame, int32_t w, int32_t h, int32_t y0, int32_t y1,
                          const blit_blend_powers* powers) {
  frame_ = frame;
  w_ = w;
  y0_ = std::max(y0, 0);
  y1_ = std::min(y1, h);
  open_total_ = 0;
  powers_ = powers;
  if (!frame || !powers || powers->settle() < 0 || w <= 0 || y0_ >= y1_) return false;
  settle_ = powers->settle();
  const int32_t rows = y1_ - y0_;
  words_ = (w + 63) / 64;
  count_.assign(static_cast<size_t>(w) * rows, 0);
  done_.assign(static_cast<size_t>(words_) * rows, 0);
  // The bits past the last pixel of a row count as settled.
  if (w % 64)
    for (int32_t r = 0; r < rows; ++r) done_[static_cast<size_t>(r) * words_ + words_ - 1] = ~uint64_t{0} << (w % 64);
  // Every word holds an open pixel.
  parts_ = (words_ + 63) / 64;
  part_.assign(static_cast<size_t>(parts_) * rows, ~uint64_t{0});
  if (words_ % 64)
    for (int32_t r = 0; r < rows; ++r)
      part_[static_cast<size_t>(r) * parts_ + parts_ - 1] = (uint64_t{1} << (words_ % 64)) - 1;
  open_.assign(static_cast<size_t>(rows), w);
  open_total_ = int64_t{w} * rows;
  lo_.assign(static_cast<size_t>(rows), 0);
  hi_.assign(static_cast<size_t>(rows), settle_ > 0 ? w : 0);
  diff_.assign(static_cast<size_t>(w) + 1, 0);
  cover_.assign(static_cast<size_t>(w), 0);
  return true;
}

void blit_backfill::fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t px) {
  if (open_total_ == 0 || y1 > y2 || x1 > x2) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, y0_);
  x2 = std::min(x2, w_ - 1);
  y2 = std::min(y2, y1_ - 1);
  if (x1 > x2 || y1 > y2) return;
  const auto top = static_cast<uint8_t>(settle_);
  // The fill's pixel through k blits, in a table made up to the largest count met.
  uint32_t powers[256];
  int made = 0;
  const auto blend = [&](int k) {
    for (; made <= k; ++made) powers[made] = powers_->apply(px, made);
    return powers[k];
  };
  const int32_t w0 = x1 / 64, w1 = x2 / 64;
  const uint64_t m0 = ~uint64_t{0} << (x1 % 64);
  const uint64_t m1 = x2 % 64 == 63 ? ~uint64_t{0} : (uint64_t{1} << (x2 % 64 + 1)) - 1;
  for (int32_t y = y1; y <= y2; ++y) {
    const auto r = static_cast<size_t>(y - y0_);
    if (!open_[r]) continue;
    uint64_t* done = done_.data() + r * words_;
    uint64_t* part = part_.data() + r * parts_;
    uint8_t* count = count_.data() + r * w_;
    uint32_t* row = frame_ + static_cast<int64_t>(y) * w_;
    int32_t taken = 0;
    // Only the words that still hold an open pixel.
    for (int32_t pi = w0 / 64; pi <= w1 / 64; ++pi) {
      uint64_t words = part[pi];
      if (pi == w0 / 64) words &= ~uint64_t{0} << (w0 % 64);
      if (pi == w1 / 64 && w1 % 64 != 63) words &= (uint64_t{1} << (w1 % 64 + 1)) - 1;
      while (words) {
        const int32_t wi = pi * 64 + std::countr_zero(words);
        words &= words - 1;
        const uint64_t bits0 = ~done[wi] & (wi == w0 ? m0 : ~uint64_t{0}) & (wi == w1 ? m1 : ~uint64_t{0});
        if (!bits0) continue;
        done[wi] |= bits0;
        if (done[wi] == ~uint64_t{0}) part[pi] &= ~(uint64_t{1} << (wi % 64));
        taken += std::popcount(bits0);
        // Runs of pixels side by side; a settled pixel wants no more counting.
        for (uint64_t bits = bits0; bits;) {
          const int b0 = std::countr_zero(bits);
          const int b1 = b0 + std::countr_one(bits >> b0);
          for (int32_t x = wi * 64 + b0; x < wi * 64 + b1; ++x) row[x] = blend(count[x]);
          std::memset(count + wi * 64 + b0, top, static_cast<size_t>(b1 - b0));
          bits = b1 == 64 ? 0 : bits & (~uint64_t{0} << b1);
        }
      }
    }
    open_[r] -= taken;
    if (!open_[r]) hi_[r] = lo_[r];
    open_total_ -= taken;
  }
}

bool blit_backfill::counting(int32_t y0, int32_t y1) const {
  y0 = std::max(y0, y0_);
  y1 = std::min(y1, y1_);
  for (int32_t y = y0; y < y1; ++y)
    if (lo_[static_cast<size_t>(y - y0_)] < hi_[static_cast<size_t>(y - y0_)]) return true;
  return false;
}

// Adds the sweep's cover over x0 .. x1 - 1 to the counting rows y0 .. y1 - 1 (within the band).
void blit_backfill::band(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
  const auto top = static_cast<uint8_t>(settle_);
  for (int32_t y = y0; y < y1; ++y) {
    const auto r = static_cast<size_t>(y - y0_);
    int32_t lo = lo_[r], hi = hi_[r];
    if (lo >= hi) continue;
    uint8_t* count = count_.data() + r * w_;
    const int32_t a = std::max(x0, lo), b = std::min(x1, hi);
    if (a < b) add_counts(count + a, cover_.data() + a, b - a, top);
    // Settled pixels hold the top count too: the span narrows to the pixels still counting.
    while (lo < hi && count[lo] >= top) ++lo;
    while (hi > lo && count[hi - 1] >= top) --hi;
    lo_[r] = lo;
    hi_[r] = hi;
  }
}

namespace {
// Blocks of a row mostly share their rows, or step down in order.
template <class T>
void sort_by_y(std::vector<T>& v) {
  const auto by_y = [](const T& a, const T& b) { return a.y < b.y; };
  if (!std::is_sorted(v.begin(), v.end(), by_y)) std::sort(v.begin(), v.end(), by_y);
}
}  // namespace

void blit_backfill::blits(const blit_rect* r, int32_t n) {
  if (open_total_ == 0 || settle_ == 0 || !r || n <= 0) return;
  // A sweep down the rows: between two rows where a rectangle starts or ends, every row takes
  // the same count across x.
  starts_.clear();
  ends_.clear();
  int32_t x0 = w_, x1 = 0;
  // The last rows asked about: blocks of a row mostly share them.
  int32_t asked_top = 0, asked_bottom = 0;
  bool asked = false;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = std::max(r[i].x, 0), b = std::min(r[i].x + r[i].w, w_);
    const int32_t top = std::max(r[i].y, y0_), bottom = std::min(r[i].y + r[i].h, y1_);
    if (a >= b || top >= bottom) continue;
    if (top != asked_top || bottom != asked_bottom) {
      asked_top = top;
      asked_bottom = bottom;
      asked = counting(top, bottom);
    }
    if (!asked) continue;
    // One rectangle over two that lie side by side on the same rows counts the same: the
    // blocks of a row mostly do.
    if (!starts_.empty() && starts_.back().y == top && ends_.back().y == bottom) {
      edge& s = starts_.back();
      edge& e = ends_.back();
      if (a == s.x1) {
        s.x1 = e.x1 = b;
        x1 = std::max(x1, b);
        continue;
      }
      if (b == s.x0) {
        s.x0 = e.x0 = a;
        x0 = std::min(x0, a);
        continue;
      }
    }
    starts_.push_back({top, a, b});
    ends_.push_back({bottom, a, b});
    x0 = std::min(x0, a);
    x1 = std::max(x1, b);
  }
  if (starts_.empty()) return;
  sort_by_y(starts_);
  sort_by_y(ends_);
  // The count across x follows the edges: summed afresh from them, or, where few rectangles
  // start or end at a row, kept by adding their own widths (too many rectangles for the
  // counts' range: always afresh, capped).
  const bool keep = starts_.size() < 65535;
  bool fresh = false;
  size_t i = 0, j = 0;
  while (j < ends_.size()) {
    const int32_t y = i < starts_.size() ? std::min(starts_[i].y, ends_[j].y) : ends_[j].y;
    const size_t i0 = i, j0 = j;
    int64_t changed = 0;
    for (; i < starts_.size() && starts_[i].y == y; ++i) {
      ++diff_[static_cast<size_t>(starts_[i].x0)];
      --diff_[static_cast<size_t>(starts_[i].x1)];
      changed += starts_[i].x1 - starts_[i].x0;
    }
    for (; j < ends_.size() && ends_[j].y == y; ++j) {
      --diff_[static_cast<size_t>(ends_[j].x0)];
      ++diff_[static_cast<size_t>(ends_[j].x1)];
      changed += ends_[j].x1 - ends_[j].x0;
    }
    if (j == ends_.size()) break;
    const int32_t next = i < starts_.size() ? std::min(starts_[i].y, ends_[j].y) : ends_[j].y;
    if (!counting(y, next)) {
      fresh = false;
      continue;
    }
    if (keep && fresh && 2 * changed < x1 - x0) {
      for (size_t k = i0; k < i; ++k) add_span(cover_.data(), starts_[k].x0, starts_[k].x1, 1);
      for (size_t k = j0; k < j; ++k) add_span(cover_.data(), ends_[k].x0, ends_[k].x1, -1);
    } else {
      // Every edge lies within x0 .. x1.
      sum_edges(diff_.data(), cover_.data(), x0, x1);
      fresh = true;
    }
    band(y, next, x0, x1);
  }
  // The edges are back to none: the sweep leaves diff_ all zero for the next call.
}

void blit_backfill::finish() { finish_over(false, 0); }
void blit_backfill::finish(uint32_t under) { finish_over(true, under); }

void blit_backfill::finish_over(bool cleared, uint32_t under) {
  if (open_total_ == 0 || (settle_ == 0 && !cleared)) return;
  // Under the blits the frame mostly holds one colour (a cleared background): the powers of
  // the first colour met are kept in a table.
  uint32_t known = 0, powers[256];
  bool have = false;
  const auto blend = [&](uint32_t px, int k) {
    if (have && px == known) return powers[k];
    if (have) return powers_->apply(px, k);
    have = true;
    known = px;
    for (int j = 0; j <= settle_; ++j) powers[j] = powers_->apply(px, j);
    return powers[k];
  };
  const auto put = [&](uint32_t& px, int k) {
    if (cleared) px = k ? blend(under, k) : under;
    else if (k) px = blend(px, k);
  };
  for (int32_t y = y0_; y < y1_; ++y) {
    const auto r = static_cast<size_t>(y - y0_);
    if (!open_[r]) continue;
    const uint64_t* done = done_.data() + r * words_;
    const uint8_t* count = count_.data() + r * w_;
    uint32_t* row = frame_ + static_cast<int64_t>(y) * w_;
    for (int32_t wi = 0; wi < words_; ++wi) {
      if (!done[wi]) {
        // 64 open pixels (the bits past a row's end are always done).
        for (int32_t x = wi * 64; x < wi * 64 + 64; ++x) put(row[x], count[x]);
        continue;
      }
      for (uint64_t bits = ~done[wi]; bits; bits &= bits - 1) {
        const int32_t x = wi * 64 + std::countr_zero(bits);
        put(row[x], count[x]);
      }
    }
  }
}

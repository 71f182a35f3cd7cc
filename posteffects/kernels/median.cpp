// Median along rows with running histograms (one per byte of the pixel).
#include "posteffects/kernels/median.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "posteffects/pe_kernels.h"

void pe_median_rows_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride,
                        int32_t L) {
  const int32_t a = 2 * L + 1;
  if (!src || !dst || L < 1 || a >= width) return;
  uint8_t win[255 * 2 + 1];
  if (a > static_cast<int32_t>(sizeof win)) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = src + static_cast<int64_t>(y) * stride;
    uint32_t* d = dst + static_cast<int64_t>(y) * stride;
    for (int32_t x = L; x <= width - L - 2; ++x) {
      uint32_t out = 0;
      for (int32_t c = 0; c < 4; ++c) {
        for (int32_t i = 0; i < a; ++i) win[i] = static_cast<uint8_t>(s[x - L + i] >> (8 * c));
        std::nth_element(win, win + L, win + a);
        out |= static_cast<uint32_t>(win[L]) << (8 * c);
      }
      d[x] = out;
    }
  }
}

// Per byte: a histogram of the window, the median m and lt, the count of window values below
// m. Moving the window by one takes one value out and one in, which changes lt by at most one
// each way, so the median moves at most to the next occupied value below or above.
void pe_median_rows(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t stride,
                    int32_t L) {
  const int32_t a = 2 * L + 1;
  if (!src || !dst || L < 1 || a >= width || a > 511) return;
  uint16_t hist[4][256];
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src + static_cast<int64_t>(y) * stride);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * stride);
    const int32_t last = width - L - 2;
    for (int32_t c = 0; c < 4; ++c) {
      // A byte that holds one value across the row (the fourth byte, mostly) is its own median.
      const uint8_t first = s[c];
      bool flat = true;
      for (int32_t x = 1; x < width && flat; ++x) flat = s[4 * x + c] == first;
      if (flat) {
        for (int32_t x = L; x <= last; ++x) d[4 * x + c] = first;
        continue;
      }
      uint16_t* h = hist[c];
      std::memset(h, 0, sizeof hist[c]);
      for (int32_t i = 0; i < a; ++i) ++h[s[4 * i + c]];
      int32_t m = 0, lt = 0;
      while (lt + h[m] <= L) lt += h[m++];
      d[4 * L + c] = static_cast<uint8_t>(m);
      const uint8_t* out_p = s + c;
      const uint8_t* in_p = s + 4 * a + c;
      for (int32_t x = L + 1; x <= last; ++x, out_p += 4, in_p += 4) {
        const int32_t v = *out_p, u = *in_p;
        --h[v];
        ++h[u];
        lt += (u < m) - (v < m);
        if (lt > L) {
          do --m;
          while (!h[m]);
          lt -= h[m];
        } else if (lt + h[m] <= L) {
          lt += h[m];
          do ++m;
          while (!h[m]);
        }
        d[4 * x + c] = static_cast<uint8_t>(m);
      }
    }
  }
}

namespace {
// dst[x * rows + y] = src[y * cols + x], in tiles so both sides stay in cache.
void transpose(const uint32_t* src, uint32_t* dst, int32_t cols, int32_t rows) {
  constexpr int32_t T = 32;
  for (int32_t y0 = 0; y0 < rows; y0 += T)
    for (int32_t x0 = 0; x0 < cols; x0 += T) {
      const int32_t y1 = std::min(rows, y0 + T), x1 = std::min(cols, x0 + T);
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
          dst[static_cast<int64_t>(x) * rows + y] = src[static_cast<int64_t>(y) * cols + x];
    }
}

// The columns the filter leaves get the input's pixels: with a window wider than a third of
// the row, the mirrors read some of them, and they must hold this frame, not an older one.
void keep_edges(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t L) {
  const size_t left = static_cast<size_t>(L) * 4, right = static_cast<size_t>(L + 1) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const int64_t r = static_cast<int64_t>(y) * width;
    std::memcpy(dst + r, src + r, left);
    std::memcpy(dst + r + width - L - 1, src + r + width - L - 1, right);
  }
}
}  // namespace

bool pe_median(uint32_t* work, uint32_t* frame, int32_t L, int32_t type) {
  const int32_t w = screen_width, h = screen_height;
  if (!work || !frame || w <= 0 || h <= 0) return false;
  L = std::min(L, (std::min(w, h) - 2) / 2);
  if (L < 1) return false;
  const int32_t a = 2 * L + 1;
  if (type == 0) {
    pe_median_rows(frame, work, w, h, w, L);
    keep_edges(frame, work, w, h, L);
    pe_mirror_borders_h(work, a);
    return true;
  }
  // Columns become rows in work (h pixels each), are filtered into frame and come back.
  transpose(frame, work, w, h);
  pe_median_rows(work, frame, h, w, h, L);
  keep_edges(work, frame, h, w, L);
  transpose(frame, work, h, w);
  pe_mirror_borders_v(work, a);
  return true;
}

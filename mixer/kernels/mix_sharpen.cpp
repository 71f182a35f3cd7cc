// The sharpen kernel: a 3 x 3 cross Laplacian added to the pixel.
#include "mixer/kernels/mix_sharpen.h"

#include <cstring>

#include "core/mem.h"
#include "mixer/kernels/mix_clones.h"

namespace {
// Rows 0 and H - 1 and columns 0 and W - 1 as they are.
void copy_edges(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h) {
  std::memcpy(dst, src, static_cast<size_t>(w) * 4);
  // With a single row the first copy has already done everything.
  if (h > 1) std::memcpy(dst + static_cast<int64_t>(h - 1) * w, src + static_cast<int64_t>(h - 1) * w, static_cast<size_t>(w) * 4);
  for (int32_t y = 1; y < h - 1; ++y) {
    const int64_t r = static_cast<int64_t>(y) * w;
    // These pixels lack a neighbour on one side. At width 1 both writes hit the same pixel.
    dst[r] = src[r];
    dst[r + w - 1] = src[r + w - 1];
  }
}
}  // namespace

void mix_sharpen_ref(uint32_t* dst, const uint32_t* src) {
  const int32_t w = screen_width, h = screen_height;
  if (!dst || !src || w <= 0 || h <= 0) return;
  copy_edges(dst, src, w, h);
  for (int32_t y = 1; y < h - 1; ++y)
    for (int32_t x = 1; x < w - 1; ++x) {
      const int64_t i = static_cast<int64_t>(y) * w + x;
      uint32_t out = src[i] & 0xFF000000u;
      for (int32_t c = 0; c < 3; ++c) {
        auto b = [&](int64_t j) { return static_cast<int32_t>((src[j] >> (8 * c)) & 255); };
        // Ranges from -1020 to 1275 before the clamp. A centre of 100 with neighbours 90, 90, 100
        // and 100 gives 500 - 380 = 120.
        int32_t v = 5 * b(i) - b(i - 1) - b(i + 1) - b(i - w) - b(i + w);
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        out |= static_cast<uint32_t>(v) << (8 * c);
      }
      dst[i] = out;
    }
}

// Byte by byte across the row (the fourth bytes too, put back afterwards), so the loop is one
// stream of 16-bit arithmetic.
MIX_CLONES void mix_sharpen(uint32_t* dst, const uint32_t* src) {
  const int32_t w = screen_width, h = screen_height;
  if (!dst || !src || w <= 0 || h <= 0) return;
  copy_edges(dst, src, w, h);
  // Bytes of the inner pixels in a row; widths 1 and 2 give zero or less, so the loop does not
  // run.
  const int32_t n = (w - 2) * 4;
  for (int32_t y = 1; y < h - 1; ++y) {
    // Starts at the row's second pixel, so m[i - 4] and m[i + 4] are the same channel of the left
    // and right neighbours, still inside the row.
    const uint8_t* m = reinterpret_cast<const uint8_t*>(src + static_cast<int64_t>(y) * w + 1);
    const uint8_t* u = m - static_cast<int64_t>(w) * 4;
    const uint8_t* d = m + static_cast<int64_t>(w) * 4;
    uint8_t* o = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * w + 1);
    for (int32_t i = 0; i < n; ++i) {
      // The extremes -1020 and 1275 fit 16 bits, so the narrowing loses nothing. The row above is
      // read from src after its dst row was written, so the buffers must not overlap.
      int16_t v = static_cast<int16_t>(5 * m[i] - m[i - 4] - m[i + 4] - u[i] - d[i]);
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      o[i] = static_cast<uint8_t>(v);
    }
    const uint32_t* ms = src + static_cast<int64_t>(y) * w;
    uint32_t* os = dst + static_cast<int64_t>(y) * w;
    // The byte loop has sharpened the fourth bytes as well; src's own are restored here, which
    // makes the result match the reference form.
    for (int32_t x = 1; x < w - 1; ++x) os[x] = (os[x] & 0x00FFFFFFu) | (ms[x] & 0xFF000000u);
  }
}

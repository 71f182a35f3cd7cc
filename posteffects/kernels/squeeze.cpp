/*
 * Draws each row as a centred band between black margins, from one picture while the margins leave
 * room and from a second once they have crossed. The wave form computes a margin for each row from
 * its height on the screen and hands it to the row function. Plain and fast forms share that
 * margin code and the same fixed-point stepping, so they pick the same source pixels.
 */
#include "posteffects/kernels/squeeze.h"

#include <cmath>
#include <cstring>

#include "core/mem.h"

void pe_row_squeeze_ref(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t m) {
  const int64_t W = screen_width;
  // With W = 640, m = 100 gives 440 pixels of a at columns 100..539; m = 400 gives n = -160, so
  // 160 pixels of b at columns 240..399.
  const int64_t n = W - 2 * int64_t{m};
  for (int64_t x = 0; x < W; ++x) dst[x] = 0;
  if (n == 0 || n > W || n < -W) return;
  if (n > 0) {
    const int64_t step = (n * 65536) / W;
    for (int64_t k = 0; k < n; ++k) dst[m + k] = a[(k * step) >> 16];
  } else {
    const int64_t n2 = -n;
    const int64_t step = (n2 * 65536) / W;
    for (int64_t k = 0; k < n2; ++k) dst[W - m + k] = b[(k * step) >> 16];
  }
}

// Clears only the margins and walks the band with a running source position; a full-width
// band is a plain copy.
void pe_row_squeeze(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t m) {
  const int64_t W = screen_width;
  const int64_t n = W - 2 * int64_t{m};
  if (n == 0 || n > W || n < -W) {
    std::memset(dst, 0, static_cast<size_t>(W) * 4);
    return;
  }
  const uint32_t* s = n > 0 ? a : b;
  const int64_t len = n > 0 ? n : -n;
  const int64_t start = n > 0 ? m : W - m;
  if (len == W) {
    std::memcpy(dst, s, static_cast<size_t>(W) * 4);
    return;
  }
  std::memset(dst, 0, static_cast<size_t>(start) * 4);
  std::memset(dst + start + len, 0, static_cast<size_t>(W - start - len) * 4);
  const uint64_t step = static_cast<uint64_t>((len * 65536) / W);
  uint32_t* out = dst + start;
  uint64_t pos = 0;
  int64_t k = 0;
  // pos equals k x step at the top of each pass, so the indices match the plain form's products.
  for (; k + 4 <= len; k += 4) {
    out[k] = s[pos >> 16];
    out[k + 1] = s[(pos + step) >> 16];
    out[k + 2] = s[(pos + 2 * step) >> 16];
    out[k + 3] = s[(pos + 3 * step) >> 16];
    pos += 4 * step;
  }
  for (; k < len; ++k, pos += step) out[k] = s[pos >> 16];
}

int32_t pe_wave_squeeze_margin(int32_t y, int32_t amount) {
  if (amount < 0) amount = 0;  // -1 would divide by zero and turn the sine into NaN
  const int64_t W = screen_width, H = screen_height;
  const double t = static_cast<double>(H - y) * 3.141592653 / (static_cast<double>(amount) + 1);
  const double s = std::sin(t);
  const int64_t half = amount / 2;
  const int64_t half_w = W / 2 > 0 ? W / 2 : 1;  // a one-pixel-wide frame has no half
  // With W = 640, H = 480, amount = 100 and y = 0, the slope is 24000 / 320 = 75 and the sine part
  // 14, a margin of 89. The slope shrinks toward the bottom row.
  const int64_t slope = ((int64_t{amount} * (H - y)) / 2) / half_w;
  const double dh = static_cast<double>(half);
  int64_t m = static_cast<int64_t>(dh - std::fabs(s * dh)) + slope;
  // A margin within 0..W keeps the band no wider than the row.
  if (m < 0) m = 0;
  if (m > W) m = W;
  return static_cast<int32_t>(m);
}

void pe_wave_squeeze_ref(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t amount) {
  const int64_t W = screen_width, H = screen_height;
  for (int64_t y = 0; y < H; ++y)
    pe_row_squeeze_ref(dst + y * W, a + y * W, b + y * W,
                       pe_wave_squeeze_margin(static_cast<int32_t>(y), amount));
}

void pe_wave_squeeze(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t amount) {
  const int64_t W = screen_width, H = screen_height;
  for (int64_t y = 0; y < H; ++y)
    pe_row_squeeze(dst + y * W, a + y * W, b + y * W,
                   pe_wave_squeeze_margin(static_cast<int32_t>(y), amount));
}

// Channel row moves: plain byte loops with a stride of four.
#include "posteffects/kernels/row_shift.h"

#include "core/mem.h"

void pe_row_channel_rotate(const uint8_t* src, uint8_t* dst, int32_t n) {
  const int32_t w = screen_width;
  if (!src || !dst || w <= 0) return;
  const int64_t m = static_cast<int64_t>(n) % w;
  const int32_t s = static_cast<int32_t>(m < 0 ? m + w : m);
  for (int32_t j = 0; j < w - s; ++j) dst[4 * j] = src[4 * (j + s)];
  for (int32_t j = 0; j < s; ++j) dst[4 * (w - s + j)] = src[4 * j];
}

void pe_row_channel_shift(const uint8_t* src, uint8_t* dst, int32_t n) {
  const int32_t w = screen_width;
  if (!src || !dst || w <= 0) return;
  int64_t s = n;
  if (s < -static_cast<int64_t>(w) || s >= 2 * static_cast<int64_t>(w)) s %= w;  // outside the callers' range
  if (s < 0) s += w;
  else if (s >= w) s -= w;
  const int32_t k = static_cast<int32_t>(s);
  if (2 * k < w) {
    for (int32_t j = 0; j < w - k; ++j) dst[4 * j] = src[4 * (j + k)];
    for (int32_t j = w - k; j < w; ++j) dst[4 * j] = 0;
  } else {
    for (int32_t j = 0; j < w - k; ++j) dst[4 * j] = 0;
    for (int32_t j = 0; j < k; ++j) dst[4 * (w - k + j)] = src[4 * j];
  }
}

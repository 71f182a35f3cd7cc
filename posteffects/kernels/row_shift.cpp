// Channel row moves: plain byte loops with a stride of four, and the shift's fast form on
// 32-bit words.
#include "posteffects/kernels/row_shift.h"

#include <bit>
#include <cstring>

#include "core/mem.h"
#include "gfx/kernel_clones.h"

static_assert(std::endian::native == std::endian::little, "a channel byte is the low byte of its word");

namespace {
// The effective shift k of pe_row_channel_shift for a row of w pixels.
int32_t effective_shift(int32_t n, int32_t w) {
  int64_t s = n;
  if (s < -static_cast<int64_t>(w) || s >= 2 * static_cast<int64_t>(w)) s %= w;  // outside the callers' range
  if (s < 0) s += w;
  else if (s >= w) s -= w;
  return 2 * s < w ? static_cast<int32_t>(s) : static_cast<int32_t>(s - w);
}

// The channel byte of n pixels from src: the words of all but the last pixel keep their other
// three bytes; the last pixel's word would reach past the row.
SORM_CLONES void move_channel(uint8_t* __restrict dst, const uint8_t* __restrict src, int64_t n) {
  if (n <= 0) return;
  for (int64_t j = 0; j + 1 < n; ++j) {
    uint32_t d, s;
    std::memcpy(&d, dst + 4 * j, 4);
    std::memcpy(&s, src + 4 * j, 4);
    d = (d & 0xFFFFFF00u) | (s & 0xFFu);
    std::memcpy(dst + 4 * j, &d, 4);
  }
  dst[4 * (n - 1)] = src[4 * (n - 1)];
}

// The channel byte of n pixels cleared, the same way.
SORM_CLONES void clear_channel(uint8_t* dst, int64_t n) {
  if (n <= 0) return;
  for (int64_t j = 0; j + 1 < n; ++j) {
    uint32_t d;
    std::memcpy(&d, dst + 4 * j, 4);
    d &= 0xFFFFFF00u;
    std::memcpy(dst + 4 * j, &d, 4);
  }
  dst[4 * (n - 1)] = 0;
}
}  // namespace

void pe_row_channel_rotate(const uint8_t* src, uint8_t* dst, int32_t n) {
  const int32_t w = screen_width;
  if (!src || !dst || w <= 0) return;
  const int64_t m = static_cast<int64_t>(n) % w;
  const int32_t s = static_cast<int32_t>(m < 0 ? m + w : m);
  for (int32_t j = 0; j < w - s; ++j) dst[4 * j] = src[4 * (j + s)];
  for (int32_t j = 0; j < s; ++j) dst[4 * (w - s + j)] = src[4 * j];
}

void pe_row_channel_shift_ref(const uint8_t* src, uint8_t* dst, int32_t n) {
  const int32_t w = screen_width;
  if (!src || !dst || w <= 0) return;
  const int32_t k = effective_shift(n, w);
  if (k >= 0) {
    for (int32_t j = 0; j < w - k; ++j) dst[4 * j] = src[4 * (j + k)];
    for (int32_t j = w - k; j < w; ++j) dst[4 * j] = 0;
  } else {
    for (int32_t j = 0; j < -k; ++j) dst[4 * j] = 0;
    for (int32_t j = -k; j < w; ++j) dst[4 * j] = src[4 * (j + k)];
  }
}

void pe_row_channel_shift(const uint8_t* src, uint8_t* dst, int32_t n) {
  const int32_t w = screen_width;
  if (!src || !dst || w <= 0) return;
  const int32_t k = effective_shift(n, w);
  if (k >= 0) {
    move_channel(dst, src + 4 * int64_t{k}, w - k);
    clear_channel(dst + 4 * int64_t{w - k}, k);
  } else {
    clear_channel(dst, -k);
    move_channel(dst - 4 * int64_t{k}, src, w + k);
  }
}

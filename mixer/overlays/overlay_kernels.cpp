/*
 * Shifts one colour byte of each pixel left and another right within its row, by a fast path and a
 * byte-by-byte reference. The fast entry clamps the shift, passes equal channels to the reference
 * and otherwise reuses one scratch row for the whole frame. Both entries leave a null or empty
 * frame alone.
 */
#include "mixer/overlays/overlay_kernels.h"

#include <cstring>
#include <vector>

#include "mixer/kernels/mix_clones.h"

namespace {
int32_t clamp_shift(int32_t s, int32_t w) { return s < 0 ? 0 : s > w - 1 ? w - 1 : s; }

// Ascending x reads each source before it is overwritten. The edge walk then reads bytes it may
// just have written, so its order counts: a b c d e moved by 2 becomes c d e e e.
void move_left_ref(uint8_t* row, int32_t w, int32_t s, int c) {
  for (int32_t x = 0; x < w - s; ++x) row[4 * x + c] = row[4 * (x + s) + c];
  for (int32_t k = 0; k < s; ++k) row[4 * (w - s + k) + c] = row[4 * (w - 1 - k) + c];
}

// Descending x for the same reason: a b c d e moved by 2 becomes a a a b c.
void move_right_ref(uint8_t* row, int32_t w, int32_t s, int c) {
  for (int32_t x = w - 1; x >= s; --x) row[4 * x + c] = row[4 * (x - s) + c];
  for (int32_t k = 0; k < s; ++k) row[4 * (s - 1 - k) + c] = row[4 * k + c];
}

// The two channels never read each other's bytes, so one row copy serves both moves; the
// masked word loops vectorise, the short mirror walks keep their in-place order.
MIX_CLONES void split_row(uint32_t* __restrict row, uint32_t* __restrict tmp, int32_t w, int32_t s, int a,
               int b) {
  std::memcpy(tmp, row, static_cast<size_t>(w) * 4);
  const uint32_t ma = 0xFFu << (8 * a), mb = 0xFFu << (8 * b);
  for (int32_t x = 0; x < w - s; ++x) row[x] = (row[x] & ~ma) | (tmp[x + s] & ma);
  for (int32_t x = s; x < w; ++x) row[x] = (row[x] & ~mb) | (tmp[x - s] & mb);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(row);
  for (int32_t k = 0; k < s; ++k) bytes[4 * (w - s + k) + a] = bytes[4 * (w - 1 - k) + a];
  for (int32_t k = 0; k < s; ++k) bytes[4 * (s - 1 - k) + b] = bytes[4 * k + b];
}
}  // namespace

void overlay_rgb_split_rows_ref(uint32_t* frame, int32_t w, int32_t h, int32_t s, int chan_a,
                                int chan_b) {
  if (!frame || w < 1 || h < 1) return;
  s = clamp_shift(s, w);
  uint8_t* b = reinterpret_cast<uint8_t*>(frame);
  for (int32_t y = 0; y < h; ++y) move_left_ref(b + int64_t{y} * w * 4, w, s, chan_a & 3);
  for (int32_t y = 0; y < h; ++y) move_right_ref(b + int64_t{y} * w * 4, w, s, chan_b & 3);
}

void overlay_rgb_split_rows(uint32_t* frame, int32_t w, int32_t h, int32_t s, int chan_a,
                            int chan_b) {
  if (!frame || w < 1 || h < 1) return;
  s = clamp_shift(s, w);
  if (s == 0) return;
  // split_row takes both moves from the untouched row copy, so with a single channel the right
  // move would not see the left one's result.
  if ((chan_a & 3) == (chan_b & 3)) {  // one channel both ways: the moves must run in turn
    overlay_rgb_split_rows_ref(frame, w, h, s, chan_a, chan_b);
    return;
  }
  std::vector<uint32_t> tmp(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y)
    split_row(frame + int64_t{y} * w, tmp.data(), w, s, chan_a & 3, chan_b & 3);
}

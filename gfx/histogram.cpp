/*
 * Counts the colour bytes of sparsely sampled screen pixels into three runs of 256 bins, then
 * turns those counts into bar heights in the same array. Scaling overwrites the counts, so it
 * follows each count once.
 */
#include "gfx/histogram.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"

void gfx_histogram_rgb(int32_t* histogram, const uint32_t* frame) {
  if (!histogram) return;
  std::memset(histogram, 0, sizeof(int32_t) * histogram_bins);
  const int32_t W = screen_width, H = screen_height;
  if (!frame || W <= 0 || H <= 0) return;
  // Frames under 160 x 120 would give a step of 0 and never end.
  const int32_t sx = std::max(W / 160, 1), sy = std::max(H / 120, 1);
  for (int32_t y = 2; y < H; y += sy) {
    const uint32_t* row = frame + int64_t{y} * W;
    for (int32_t x = 2; x < W; x += sx) {
      const uint32_t p = row[x];
      ++histogram[p & 255];
      ++histogram[256 + ((p >> 8) & 255)];
      ++histogram[512 + ((p >> 16) & 255)];
    }
  }
}

void gfx_histogram_scale(int32_t* histogram, int32_t height) {
  if (!histogram) return;
  for (int ch = 0; ch < 3; ++ch) {
    int32_t* b = histogram + ch * 256;
    int64_t peak = *std::max_element(b + 1, b + 255);
    // The inner peak leaves out bins 0 and 255, so large black or white areas do not flatten the
    // rest.
    if (peak <= 0) peak = (int64_t{b[0]} + b[255]) / 2;
    if (peak <= 0) peak = 1;
    b[0] = static_cast<int32_t>(std::min<int64_t>(b[0], peak));
    b[255] = static_cast<int32_t>(std::min<int64_t>(b[255], peak));
    for (int i = 1; i <= 254; ++i)
      b[i] = static_cast<int32_t>(((int64_t{b[i]} + b[i + 1]) / 2) * height / peak);
    b[0] = static_cast<int32_t>(int64_t{b[0]} * height / peak);
    // The end bins are scaled after the loop because bin 254 averages with the unscaled bin 255.
    b[255] = static_cast<int32_t>(int64_t{b[255]} * height / peak);
  }
}

// genetron's row of small blocks: where each block of a row lands in a W x H frame and which
// square of the texture (as large as the frame) it copies.
#pragma once
#include <cstdint>

struct genetron_blocks {
  const uint8_t* B;  // the texture's bytes, ring + 12 of them
  int64_t W, H, ring;
  int32_t row_len, row_wid, cross2_x, cross2_y, cross3_x, cross3_y;
};

// The row that starts at (x0, y0) with map offset o: blit(bx, by, s, sx, sy) for each block
// that can reach the frame (s x s at bx, by; texture corner sx, sy), in order. Every wrap is a
// remainder, as in the first form of the walk.
template <class Blit>
void genetron_each_block_ref(const genetron_blocks& g, int64_t x0, int64_t y0, int64_t o, Blit&& blit) {
  const int64_t W = g.W, H = g.H, ring = g.ring;
  const uint8_t* B = g.B;
  const int64_t o2 = o % ring;
  const int64_t n = (int64_t{B[o2]} + B[o2 + 1] + B[o2 + 2]) * g.row_len / 768;
  const int64_t s = (int64_t{B[o2 + 4]} + B[o2 + 5] + B[o2 + 6]) * g.row_wid / 768;
  if (n <= 0 || s <= 0) return;
  const int64_t dx = (g.cross3_x * s) >> 9, dy = (g.cross3_y * s) >> 9;
  int64_t bx = x0, by = y0, sx = x0, sy = y0, q = o2 + 4;
  for (int64_t i = 0; i < n; ++i) {
    bx += dx;
    by += dy;
    if (bx < 0) bx += W;
    if (by < 0) by += H;
    if (bx >= W) {
      bx %= W;
      by = (by + dy) % H;
    }
    const int32_t v = B[q];
    sx += (v - g.cross2_x) >> 2;
    if (sx < 0) sx += W;
    sx %= W;
    sy += (v - g.cross2_y) >> 2;
    if (sy < 0) sy += H;
    sy %= H;
    if (bx > -s && bx < W && by > -s && by < H)
      blit(static_cast<int32_t>(bx), static_cast<int32_t>(by), static_cast<int32_t>(s), static_cast<int32_t>(sx),
           static_cast<int32_t>(sy));
    q = (q + 4) % ring;
  }
}

// t % m (m > 0) without a division where t is already within 0 .. 2m - 1, as it nearly always is.
inline int64_t genetron_wrap(int64_t t, int64_t m) {
  if (t >= 0 && t < m) return t;
  if (t >= m && t < 2 * m) return t - m;
  return t % m;
}

// The same blocks, a division a row instead of three a block.
template <class Blit>
void genetron_each_block(const genetron_blocks& g, int64_t x0, int64_t y0, int64_t o, Blit&& blit) {
  const int64_t W = g.W, H = g.H, ring = g.ring;
  const uint8_t* B = g.B;
  const int64_t o2 = o % ring;
  const int64_t n = (int64_t{B[o2]} + B[o2 + 1] + B[o2 + 2]) * g.row_len / 768;
  const int64_t s = (int64_t{B[o2 + 4]} + B[o2 + 5] + B[o2 + 6]) * g.row_wid / 768;
  if (n <= 0 || s <= 0) return;
  const int64_t dx = (g.cross3_x * s) >> 9, dy = (g.cross3_y * s) >> 9;
  const int32_t cx = g.cross2_x, cy = g.cross2_y;
  int64_t bx = x0, by = y0, sx = x0, sy = y0, q = o2 + 4;
  for (int64_t i = 0; i < n; ++i) {
    bx += dx;
    by += dy;
    if (bx < 0) bx += W;
    if (by < 0) by += H;
    if (bx >= W) {
      bx = genetron_wrap(bx, W);
      by = genetron_wrap(by + dy, H);
    }
    const int32_t v = B[q];
    sx += (v - cx) >> 2;
    if (sx < 0) sx += W;
    sx = genetron_wrap(sx, W);
    sy += (v - cy) >> 2;
    if (sy < 0) sy += H;
    sy = genetron_wrap(sy, H);
    if (bx > -s && bx < W && by > -s && by < H)
      blit(static_cast<int32_t>(bx), static_cast<int32_t>(by), static_cast<int32_t>(s), static_cast<int32_t>(sx),
           static_cast<int32_t>(sy));
    q = genetron_wrap(q + 4, ring);
  }
}

/*
 * Reworks whole 32-bit frames in three ways: shuffling pixels inside square blocks, masking colour
 * bytes in a repeating three-step pattern, and turning the top wedge of the picture onto the other
 * three sides. Each effect has a plain per-pixel form and a faster one that precomputes offsets or
 * patterns or walks in tiles. The block shuffle reads src and writes dst; the other two change the
 * frame in place. Frame size is read from the globals on each call, and a null frame or empty size
 * returns before any write.
 */
#include "posteffects/kernels/retro.h"

#include <cstring>

#include "core/mem.h"
#include "gfx/kernel_clones.h"

namespace {
// bw and bh are the part covered by whole blocks. The right strip is copied for the block rows
// only, since the bottom copy takes full rows.
void copy_edges(uint32_t* dst, const uint32_t* src, int64_t W, int64_t H, int64_t bw, int64_t bh) {
  if (bw < W)
    for (int64_t y = 0; y < bh; ++y)
      std::memcpy(dst + y * W + bw, src + y * W + bw, static_cast<size_t>(W - bw) * 4);
  if (bh < H) std::memcpy(dst + bh * W, src + bh * W, static_cast<size_t>((H - bh) * W) * 4);
}
}  // namespace

// perm needs side x side entries, each below side x side, or reads leave the block. src and dst
// must differ, because a shuffled read could hit a pixel already replaced.
void pe_raster_blocks_ref(uint32_t* dst, const uint32_t* src, const uint8_t* perm, int32_t side) {
  const int64_t W = screen_width, H = screen_height, s = side;
  if (!dst || !src || s < 1 || W <= 0 || H <= 0) return;
  const int64_t bw = W / s * s, bh = H / s * s;
  for (int64_t y = 0; y < bh; ++y)
    for (int64_t x = 0; x < bw; ++x) {
      // With side 4, pixel (5, 2) uses perm[9]; a value of 7 means row 1, column 3 of its block,
      // so it reads (7, 1).
      const int64_t p = perm[(y % s) * s + x % s];
      dst[y * W + x] = src[(y - y % s + p / s) * W + x - x % s + p % s];
    }
  copy_edges(dst, src, W, H, bw, bh);
}

// Per output row of a block row the source offsets of the s cells are fixed: one gather per
// block, s pixels at a time.
void pe_raster_blocks(uint32_t* dst, const uint32_t* src, const uint8_t* perm, int32_t side) {
  const int64_t W = screen_width, H = screen_height, s = side;
  // off holds 8 x 8 entries, so a larger side returns with dst unwritten.
  if (!dst || !src || s < 1 || s > 8 || W <= 0 || H <= 0) return;
  const int64_t bw = W / s * s, bh = H / s * s;
  int64_t off[64];
  // Offsets count from the cell's own column in the block's first row: side 4, k 9 and perm 7 give
  // W + 3 - 1 = W + 2.
  for (int64_t k = 0; k < s * s; ++k) off[k] = (perm[k] / s) * W + perm[k] % s - k % s;
  for (int64_t y = 0; y < bh; ++y) {
    const int64_t r = y % s;
    const uint32_t* base = src + (y - r) * W;
    uint32_t* out = dst + y * W;
    const int64_t* o = off + r * s;
    if (s == 2) {
      for (int64_t x = 0; x < bw; x += 2) {
        out[x] = base[x + o[0]];
        out[x + 1] = base[x + 1 + o[1]];
      }
    } else if (s == 4) {
      for (int64_t x = 0; x < bw; x += 4) {
        out[x] = base[x + o[0]];
        out[x + 1] = base[x + 1 + o[1]];
        out[x + 2] = base[x + 2 + o[2]];
        out[x + 3] = base[x + 3 + o[3]];
      }
    } else {
      for (int64_t x = 0; x < bw; x += s)
        for (int64_t c = 0; c < s; ++c) out[x + c] = base[x + c + o[c]];
    }
  }
  copy_edges(dst, src, W, H, bw, bh);
}

namespace {
// These masks keep the fourth byte; the three below clear it.
constexpr uint32_t crt_v1_mask[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
constexpr uint32_t crt_rgb_mask[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};

// p[i] &= mask[i mod 3] over n pixels through a 48-entry pattern the compiler vectorises.
SORM_CLONES void and_pattern3(uint32_t* p, int64_t n, const uint32_t* mask3) {
  // 48 is a multiple of 3, so every full chunk, and the tail after it, starts again at mask 0.
  uint32_t pat[48];
  for (int i = 0; i < 48; ++i) pat[i] = mask3[i % 3];
  int64_t i = 0;
  for (; i + 48 <= n; i += 48)
    for (int j = 0; j < 48; ++j) p[i + j] &= pat[j];
  for (int j = 0; i < n; ++i, ++j) p[i] &= pat[j];
}
SORM_CLONES void and_row(uint32_t* p, int64_t n, uint32_t m) {
  for (int64_t i = 0; i < n; ++i) p[i] &= m;
}
}  // namespace

void pe_crt_ref(uint32_t* frame, int32_t type) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || W <= 0 || H <= 0) return;
  if (type == 0) {
    // The pattern runs on across row ends, and up to two last pixels stay unmasked: a 4 x 2 frame
    // masks 6 of 8, and row 1 starts at mask 1.
    const int64_t n = W * H - (W * H) % 3;
    for (int64_t i = 0; i < n; ++i) frame[i] &= crt_v1_mask[i % 3];
  } else if (type == 1 || type == 2) {
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x) frame[y * W + x] &= crt_rgb_mask[(type == 1 ? y : x) % 3];
  }
}

void pe_crt(uint32_t* frame, int32_t type) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || W <= 0 || H <= 0) return;
  if (type == 0) {
    and_pattern3(frame, W * H - (W * H) % 3, crt_v1_mask);
  } else if (type == 1) {
    for (int64_t y = 0; y < H; ++y) and_row(frame + y * W, W, crt_rgb_mask[y % 3]);
  } else if (type == 2) {
    // Called per row so that each row restarts at mask 0, keeping the stripes vertical.
    for (int64_t y = 0; y < H; ++y) and_pattern3(frame + y * W, W, crt_rgb_mask);
  }
}

namespace {
// The writes of ring i for t in [t0, t1): none of them lands on a pixel any ring reads, so
// rings and t may go in any order.
inline void hologram_ring_part(uint32_t* F, int64_t W, int64_t H, int64_t m, int64_t i, int64_t t0, int64_t t1) {
  // Ring i reads row i from column m + i. With W 12, H 8, ring 1 and t 0, pixel (3, 1) goes to
  // (10, 1), (9, 7) and (3, 7).
  const uint32_t* top = F + i * W + m + i;
  const int64_t right = m + H - i + 1;
  for (int64_t t = t0; t < t1; ++t) {
    const uint32_t v = top[t];
    if (right < W) F[(i + t) * W + right] = v;  // i + t < H always
    // False only for ring 0, whose bottom row would be H, outside the frame.
    if (H - i < H) F[(H - i) * W + m + H - i - t] = v;
    if (i + t > 0) F[(H - i - t) * W + m + i] = v;  // row H for ring 0's first position
  }
}

void hologram_margins(uint32_t* F, int64_t W, int64_t H, int64_t m) {
  if (m <= 0) return;
  for (int64_t y = 0; y < H; ++y) {
    std::memset(F + y * W, 0, static_cast<size_t>(m) * 4);
    std::memset(F + y * W + W - m, 0, static_cast<size_t>(m) * 4);
  }
}
}  // namespace

void pe_hologram_ref(uint32_t* frame) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || H <= 0 || H > W) return;
  const int64_t m = (W - H) / 2;
  for (int64_t i = 0; i < H / 2; ++i) hologram_ring_part(frame, W, H, m, i, 0, H - 2 * i);
  // Must follow the rings, since ring 0's right column falls at m + H + 1, inside the margin being
  // cleared.
  hologram_margins(frame, W, H, m);
}

// The column writes walk tiles of 16 rings by 16 positions, so each tile touches about 32
// cache lines instead of 256.
void pe_hologram(uint32_t* frame) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || H <= 0 || H > W) return;
  const int64_t m = (W - H) / 2, rings = H / 2;
  constexpr int64_t tile = 16;
  for (int64_t i0 = 0; i0 < rings; i0 += tile) {
    const int64_t i1 = i0 + tile < rings ? i0 + tile : rings;
    for (int64_t t0 = 0; t0 < H - 2 * i0; t0 += tile)
      for (int64_t i = i0; i < i1; ++i) {
        const int64_t f = H - 2 * i;
        // Rings shorten by two per step, so once one ends before t0 the rest of the band does too.
        if (t0 >= f) break;
        hologram_ring_part(frame, W, H, m, i, t0, t0 + tile < f ? t0 + tile : f);
      }
  }
  hologram_margins(frame, W, H, m);
}

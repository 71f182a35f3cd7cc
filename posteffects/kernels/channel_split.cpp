#include "posteffects/kernels/channel_split.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "posteffects/chain/pe_chain.h"
#include "gfx/pe_kernels.h"

namespace {
int64_t true_mod(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return r < 0 ? r + n : r;
}

// Blue, green and red from three runs, the fourth byte from a fourth (never dst).
SORM_CLONES void merge_channels(uint32_t* __restrict o, const uint32_t* pb, const uint32_t* pg, const uint32_t* pr,
                                const uint32_t* pa, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    o[i] = (pb[i] & 0xFFu) | (pg[i] & 0xFF00u) | (pr[i] & 0xFF0000u) | (pa[i] & 0xFF000000u);
}

SORM_CLONES void luminance_row(int32_t* __restrict lum, const uint32_t* __restrict src, int64_t W) {
  for (int64_t x = 0; x < W; ++x) {
    const uint32_t p = src[x];
    lum[x] = static_cast<int32_t>(((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3);
  }
}

}  // namespace

void pe_anaglyph_paint_ref(uint32_t* dst, const uint32_t* src, int32_t* lum, int32_t depth) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || !lum || W <= 0 || H <= 0) return;
  std::memset(dst, 0, static_cast<size_t>(W * H) * 4);
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  for (int64_t y = 0; y < H; ++y) {
    luminance_row(lum + y * W, src + y * W, W);
    for (int64_t j = 0; j < W; ++j) {
      const int64_t e = lum[y * W + j];
      const int64_t f = depth * e / 255;
      const int64_t lo = j - f > 0 ? j - f : 0;
      const int64_t hi = j + f < W - 1 ? j + f : W - 1;
      for (int64_t x = lo; x < hi; ++x) d[(y * W + x) * 4 + (x <= j ? 0 : 2)] = static_cast<uint8_t>(e);
    }
  }
}

// A byte ends with its last writer. Neither pass walks runs whose length depends on the
// picture at every pixel (on noisy frames such loops mispredicted at nearly every pixel).
//
// Blue at x (x < W - 1): the largest j >= x with f_j >= 1 and j - f_j <= x. With s_j that start
// (W when j paints nothing), take the largest j of all with s_j <= x: when it lies left of x,
// no j >= x starts early enough either. So: mark each j at s_j, then a running maximum along x.
// The marks carry j and e_j packed as (j << 8) | e_j so the maximum brings the byte with it.
//
// Red at x (0 < x < W - 1): R_x, the largest j < x whose end t_j = j + f_j passes x. Most often
// that is x - 1. Otherwise every j < x - 1 with t_j > x also passes x - 1, so it lies at or
// before R_{x-1}; and past a candidate c whose end falls short, the next one lies at or before
// R_c for the same reason. The walk follows R back from R_{x-1}, and R_x = the answer lets the
// next query skip what this one passed, as a stack of open writers would.
void pe_anaglyph_paint(uint32_t* dst, const uint32_t* src, int32_t* lum, int32_t depth) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || !lum || W <= 0 || H <= 0) return;
  if (W > 4096) {
    pe_anaglyph_paint_ref(dst, src, lum, depth);
    return;
  }
  // Index 0 of `reach` and `back` stands for "no writer": it reaches everything and paints 0.
  // The rows' table is made once a thread (stages render on several) and only grows.
  thread_local std::vector<int32_t> table;
  if (table.size() < static_cast<size_t>(4 * W + 4)) table.resize(static_cast<size_t>(4 * W + 4));
  int32_t* start = table.data();
  int32_t* mark = start + W;
  int32_t* reach = mark + W + 1;  // reach[j + 1] = (t_j << 8) | e_j
  int32_t* back = reach + W + 1;  // back[x + 1] = R_x + 1
  reach[0] = INT32_MAX & ~255;
  for (int64_t y = 0; y < H; ++y) {
    int32_t* e = lum + y * W;
    luminance_row(e, src + y * W, W);
    uint32_t* out = dst + y * W;
    for (int64_t j = 0; j < W; ++j) {
      const int32_t f = depth * e[j] / 255;
      const int32_t lo = static_cast<int32_t>(j) - f;
      start[j] = f < 1 ? static_cast<int32_t>(W) : (lo > 0 ? lo : 0);
      // Any end past the last column reaches every column red may take.
      const int32_t end = static_cast<int32_t>(j) + (f < 0 ? 0 : (f > W ? static_cast<int32_t>(W) : f));
      reach[j + 1] = end << 8 | e[j];
    }
    for (int64_t x = 0; x <= W; ++x) mark[x] = -1;
    for (int64_t j = 0; j < W; ++j) mark[start[j]] = static_cast<int32_t>(j << 8) | e[j];
    int32_t run = -1;
    for (int64_t x = 0; x < W - 1; ++x) {
      run = mark[x] > run ? mark[x] : run;
      out[x] = run >= static_cast<int32_t>(x << 8) ? static_cast<uint32_t>(run & 255) : 0u;
    }
    out[W - 1] = 0;
    back[1] = 0;  // column 0 has no writer to its left
    for (int64_t x = 1; x < W - 1; ++x) {
      const int32_t bar = static_cast<int32_t>((x + 1) << 8);  // an end >= x + 1 passes x
      int32_t c = static_cast<int32_t>(x);                   // x - 1, shifted by one
      if (reach[c] < bar) {
        c = back[c];
        while (reach[c] < bar) c = back[c];
      }
      back[x + 1] = c;
      out[x] |= static_cast<uint32_t>(reach[c] & 255) << 16;
    }
  }
}

void pe_anaglyph_kernel(uint32_t** frame, int32_t stage, int32_t depth) {
  if (!frame || !*frame) return;
  uint32_t*& work = pe_work_frame(stage);
  uint32_t* lum = pe_work_frame2(stage);
  if (!work || !lum || work == *frame) return;
  pe_anaglyph_paint(work, *frame, reinterpret_cast<int32_t*>(lum), depth);
  mem_swap_ptr(*frame, work);
}

void pe_channel_wrap_shift(uint8_t* dst, const uint8_t* src, int32_t dx, int32_t dy) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || W <= 0 || H <= 0) return;
  const int64_t sx = true_mod(dx, W), sy = true_mod(dy, H);
  for (int64_t y = 0; y < H; ++y) {
    const uint8_t* s = src + ((y + sy) % H) * W * 4;
    uint8_t* d = dst + y * W * 4;
    for (int64_t x = 0; x < W - sx; ++x) d[(x + sx) * 4] = s[x * 4];
    for (int64_t x = 0; x < sx; ++x) d[x * 4] = s[(W - sx + x) * 4];
  }
}

void pe_rgb_split_shift_ref(uint32_t* dst, const uint32_t* src, const int32_t* dx, const int32_t* dy) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || W <= 0 || H <= 0) return;
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
  for (int c = 0; c < 3; ++c) pe_channel_wrap_shift(d + c, s + c, dx[c], dy[c]);
  for (int64_t i = 0; i < W * H; ++i) d[i * 4 + 3] = s[i * 4 + 3];
}

// Each output row is cut where one of the three source columns wraps; inside a piece all four
// sources run straight, so the pixel is four masked loads the compiler vectorises.
void pe_rgb_split_shift(uint32_t* dst, const uint32_t* src, const int32_t* dx, const int32_t* dy) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || W <= 0 || H <= 0) return;
  int64_t sx[3], sy[3];
  for (int c = 0; c < 3; ++c) {
    sx[c] = true_mod(dx[c], W);
    sy[c] = true_mod(dy[c], H);
  }
  for (int64_t y = 0; y < H; ++y) {
    const uint32_t* rb = src + ((y + sy[0]) % H) * W;
    const uint32_t* rg = src + ((y + sy[1]) % H) * W;
    const uint32_t* rr = src + ((y + sy[2]) % H) * W;
    const uint32_t* ra = src + y * W;
    uint32_t* out = dst + y * W;
    int64_t x = 0;
    while (x < W) {
      // Source column of channel c at x: x - sx[c], plus W while below 0.
      int64_t cb = x - sx[0], cg = x - sx[1], cr = x - sx[2];
      int64_t end = W;
      if (cb < 0) { cb += W; end = end < sx[0] ? end : sx[0]; }
      if (cg < 0) { cg += W; end = end < sx[1] ? end : sx[1]; }
      if (cr < 0) { cr += W; end = end < sx[2] ? end : sx[2]; }
      const int64_t n = end - x;
      merge_channels(out + x, rb + cb, rg + cg, rr + cr, ra + x, n);
      x = end;
    }
  }
}

#include "posteffects/kernels/channel_split.h"

#include <cstring>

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

SORM_CLONES void reach_row(int32_t* __restrict reach, const int32_t* __restrict e, int32_t depth, int64_t W) {
  for (int64_t j = 0; j < W; ++j) reach[j] = depth * e[j] / 255;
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

// A byte ends with its last writer. Blue at x: the largest j >= x with j - f_j <= x; walking j
// downwards the columns already decided form one run [cover, j], so each column is written
// once. Red at x: the largest j < x with j + f_j > x; a stack of writers with falling reach
// keeps the candidates.
void pe_anaglyph_paint(uint32_t* dst, const uint32_t* src, int32_t* lum, int32_t depth) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || !lum || W <= 0 || H <= 0) return;
  if (W > 4096) {
    pe_anaglyph_paint_ref(dst, src, lum, depth);
    return;
  }
  int32_t reach[4096];
  int32_t stack[4096];
  for (int64_t y = 0; y < H; ++y) {
    int32_t* e = lum + y * W;
    luminance_row(e, src + y * W, W);
    uint32_t* out = dst + y * W;
    std::memset(out, 0, static_cast<size_t>(W) * 4);
    reach_row(reach, e, depth, W);
    int64_t cover = W - 1;  // columns >= cover have their blue decided (the last never painted)
    for (int64_t j = W - 1; j >= 0; --j) {
      const int64_t f = reach[j];
      if (f < 1) continue;
      const int64_t lo = j - f > 0 ? j - f : 0;
      const int64_t top = j < cover - 1 ? j : cover - 1;
      for (int64_t x = lo; x <= top; ++x) out[x] = static_cast<uint32_t>(e[j]);
      if (lo < cover) cover = lo;
    }
    int64_t sp = 0;
    for (int64_t x = 1; x < W - 1; ++x) {
      const int64_t j = x - 1;
      while (sp > 0 && stack[sp - 1] + reach[stack[sp - 1]] <= j + reach[j]) --sp;
      stack[sp++] = static_cast<int32_t>(j);
      while (sp > 0 && stack[sp - 1] + reach[stack[sp - 1]] <= x) --sp;
      if (sp > 0) out[x] |= static_cast<uint32_t>(e[stack[sp - 1]]) << 16;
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

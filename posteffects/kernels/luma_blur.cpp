// Luma blur kernels. The radius tables are made once per call (per frame).
#include "posteffects/kernels/luma_blur.h"

#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "gfx/pe_kernels.h"

namespace {
int32_t clamp_r(int32_t r) { return r < 0 ? 0 : r > 255 ? 255 : r; }

void luma_table(int32_t* d, int32_t direction, int32_t r) {
  for (int32_t s = 0; s < 768; ++s) d[s] = (direction ? s : 767 - s) * r / 767;
}
void rgb_table(int32_t* d, int32_t direction, int32_t r) {
  for (int32_t v = 0; v < 256; ++v) d[v] = (direction ? v : 255 - v) * r / 255;
}

// The eight ring positions of (x, y) at distance d, as the reference names them.
struct ring {
  int32_t up, down, left, right;
};
ring ring_at(int32_t x, int32_t y, int32_t d, int32_t w, int32_t h) {
  return {y - d >= 0 ? y - d : y, y + d < h ? y + d : y, x - d >= 0 ? x - d : x, x + d < w ? x + d : x};
}
}  // namespace

void pe_luma_blur_pass_ref(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[768];
  luma_table(d, direction, clamp_r(r));
  auto px = [&](int32_t x, int32_t y) { return src[static_cast<int64_t>(y) * w + x]; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = px(x, y);
      const ring g = ring_at(x, y, d[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)], w, h);
      const uint32_t s[8] = {px(g.left, y),     px(g.right, y),     px(x, g.up),        px(x, g.down),
                             px(g.left, g.up),  px(g.right, g.up),  px(g.left, g.down), px(g.right, g.down)};
      uint32_t& o = dst[static_cast<int64_t>(y) * w + x];
      for (int32_t c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (const uint32_t q : s) sum += ((q >> (8 * c)) & 255) / 8;
        o = (o & ~(255u << (8 * c))) | sum << (8 * c);
      }
    }
}

// The channels divided by 8 first fit in 5 bits each; eight of them stay below 256, so the
// three channels add up side by side in one word.
SORM_CLONES void pe_luma_blur_pass(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[768];
  luma_table(d, direction, clamp_r(r));
  constexpr uint32_t M = 0x001F1F1Fu;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = src + static_cast<int64_t>(y) * w;
    uint32_t* o = dst + static_cast<int64_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const int32_t dd = d[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
      const int64_t up = y - dd >= 0 ? -static_cast<int64_t>(dd) * w : 0;
      const int64_t dn = y + dd < h ? static_cast<int64_t>(dd) * w : 0;
      const int32_t l = x - dd >= 0 ? x - dd : x;
      const int32_t rr = x + dd < w ? x + dd : x;
      const uint32_t sum = ((row[l] >> 3) & M) + ((row[rr] >> 3) & M) + ((row[x + up] >> 3) & M) +
                           ((row[x + dn] >> 3) & M) + ((row[l + up] >> 3) & M) + ((row[rr + up] >> 3) & M) +
                           ((row[l + dn] >> 3) & M) + ((row[rr + dn] >> 3) & M);
      o[x] = (o[x] & 0xFF000000u) | sum;
    }
  }
}

void pe_luma_blur_rgb_pass_ref(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[256];
  rgb_table(d, direction, clamp_r(r));
  auto px = [&](int32_t x, int32_t y) { return src[static_cast<int64_t>(y) * w + x]; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = px(x, y);
      uint32_t& o = dst[static_cast<int64_t>(y) * w + x];
      for (int32_t c = 0; c < 3; ++c) {
        const ring g = ring_at(x, y, d[(p >> (8 * c)) & 255], w, h);
        const uint32_t s[8] = {px(g.left, y),     px(g.right, y),     px(x, g.up),        px(x, g.down),
                               px(g.left, g.up),  px(g.right, g.up),  px(g.left, g.down), px(g.right, g.down)};
        uint32_t sum = 0;
        for (const uint32_t q : s) sum += ((q >> (8 * c)) & 255) / 8;
        o = (o & ~(255u << (8 * c))) | sum << (8 * c);
      }
    }
}

SORM_CLONES void pe_luma_blur_rgb_pass(const uint32_t* src, uint32_t* dst, int32_t direction, int32_t r) {
  if (!src || !dst) return;
  const int32_t w = screen_width, h = screen_height;
  int32_t d[256];
  rgb_table(d, direction, clamp_r(r));
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = src + static_cast<int64_t>(y) * w;
    uint32_t* o = dst + static_cast<int64_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      uint32_t out = o[x] & 0xFF000000u;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t sh = 8 * c;
        const uint32_t m = 0x1Fu << sh;
        const int32_t dd = d[(p >> sh) & 255];
        const int64_t up = y - dd >= 0 ? -static_cast<int64_t>(dd) * w : 0;
        const int64_t dn = y + dd < h ? static_cast<int64_t>(dd) * w : 0;
        const int32_t l = x - dd >= 0 ? x - dd : x;
        const int32_t rr = x + dd < w ? x + dd : x;
        out |= ((row[l] >> 3) & m) + ((row[rr] >> 3) & m) + ((row[x + up] >> 3) & m) + ((row[x + dn] >> 3) & m) +
               ((row[l + up] >> 3) & m) + ((row[rr + up] >> 3) & m) + ((row[l + dn] >> 3) & m) +
               ((row[rr + dn] >> 3) & m);
      }
      o[x] = out;
    }
  }
}

void pe_luma_blur_kernel(uint32_t** frame, int32_t index, int32_t direction, int32_t r) {
  uint32_t*& work = pe_work_frame(index);
  if (!frame || !*frame || !work) return;
  pe_luma_blur_pass(*frame, work, direction, r);
  mem_swap_ptr(*frame, work);
}

void pe_luma_blur_rgb_kernel(uint32_t** frame, int32_t index, int32_t direction, int32_t r) {
  uint32_t*& work = pe_work_frame(index);
  if (!frame || !*frame || !work) return;
  pe_luma_blur_rgb_pass(*frame, work, direction, r);
  mem_swap_ptr(*frame, work);
}

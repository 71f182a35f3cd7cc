/*
 * Works on 32-bit pixels as four separate byte lanes to make the logo screen's rising fire,
 * sideways row moves and saturated adds. The fire step comes as a plain pixel loop, a faster
 * in-place pass and a banded form that writes to a second buffer; the double add has a plain and a
 * fast form too. The faster fire forms share one row loop. Nothing is kept between calls, so the
 * caller owns the buffers and their sizes.
 */
#include "sources/generative/tolvek_kernels.h"

#include <cstring>

#include "gfx/kernel_clones.h"
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/kernels/row_shift.h"

namespace {
// Runs after the blur, not before: inner pixels still read the old side columns and bottom row, so
// clearing first would darken them.
void clear_border(uint32_t* layer, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  for (int32_t x = 0; x < w; ++x) {
    layer[x] = 0;
    layer[int64_t{h - 1} * w + x] = 0;
  }
  for (int32_t y = 0; y < h; ++y) {
    layer[int64_t{y} * w] = 0;
    layer[int64_t{y} * w + w - 1] = 0;
  }
}
}  // namespace

void tolvek_fire_pass_ref(uint32_t* layer, int32_t w, int32_t h) {
  if (!layer) return;
  for (int32_t y = 0; y + 2 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      const uint32_t* r1 = layer + int64_t{y + 1} * w;
      const uint32_t* r2 = layer + int64_t{y + 2} * w;
      uint32_t out = 0;
      for (int b = 0; b < 32; b += 8) {
        auto at = [b](uint32_t p) { return (p >> b) & 0xFFu; };
        // The weights 1, 1, 2, 2, 2 add to 8, so a flat area keeps its value: five bytes of 255
        // sum to 2040 and give 255. A lone 100 straight below in r2 gives 200 / 8 = 25.
        const uint32_t s = at(r1[x - 1]) + at(r1[x + 1]) + 2 * at(r2[x - 1]) + 2 * at(r2[x]) +
                           2 * at(r2[x + 1]);
        out |= (s / 8) << b;
      }
      layer[int64_t{y} * w + x] = out;
    }
  clear_border(layer, w, h);
}

namespace {
// Byte lanes over a row's inner pixels, in 16 bits: weights add to 8, so no sum passes 2040;
// the compiler turns the loop into vector adds (twice as wide in the AVX2 clone).
SORM_CLONES void fire_row(uint8_t* out, const uint8_t* r1, const uint8_t* r2, int64_t inner) {
  for (int64_t j = 0; j < inner; ++j) {
    // An offset of 4 bytes is the same channel one pixel left or right, so the pointers must start
    // at pixel 1.
    const uint16_t s = static_cast<uint16_t>(r1[j - 4] + r1[j + 4] + 2 * (r2[j - 4] + r2[j] + r2[j + 4]));
    out[j] = static_cast<uint8_t>(s >> 3);
  }
}
}  // namespace

void tolvek_fire_pass(uint32_t* layer, int32_t w, int32_t h) {
  if (!layer) return;
  const int64_t inner = w > 2 ? int64_t{w - 2} * 4 : 0;
  // Top-down order matters: row y may be overwritten only once rows y - 2 and y - 1 have read it.
  for (int32_t y = 0; y + 2 < h; ++y) {
    uint8_t* out = reinterpret_cast<uint8_t*>(layer + int64_t{y} * w) + 4;
    const uint8_t* r1 = out + int64_t{w} * 4;
    fire_row(out, r1, r1 + int64_t{w} * 4, inner);
  }
  clear_border(layer, w, h);
}

// The row range is not clamped here, so y0 .. y1 - 1 must lie inside both frames and the shift
// table.
void tolvek_shift_rows(const uint32_t* src, uint32_t* dst, const int32_t* shift, int32_t y0, int32_t y1) {
  const int64_t w = screen_width;
  if (!src || !dst || !shift || w <= 0) return;
  for (int32_t y = y0; y < y1; ++y) {
    const auto* s = reinterpret_cast<const uint8_t*>(src + y * w);
    auto* d = reinterpret_cast<uint8_t*>(dst + y * w);
    for (int c = 0; c < 3; ++c) pe_row_channel_shift(s + c, d + c, shift[y]);
  }
}

// Since rows are read from the layer and written elsewhere, the layer must stay unchanged until
// every band is done, and out must not overlap it.
void tolvek_fire_rows(uint32_t* out, const uint32_t* layer, int32_t w, int32_t h, int32_t y0, int32_t y1) {
  if (!out || !layer || w <= 0) return;
  if (y0 < 0) y0 = 0;
  if (y1 > h) y1 = h;
  const int64_t inner = w > 2 ? int64_t{w - 2} * 4 : 0;
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* o = out + int64_t{y} * w;
    const uint32_t* l = layer + int64_t{y} * w;
    if (y == 0 || y == h - 1) {
      std::memset(o, 0, size_t(w) * 4);
      continue;
    }
    // Row h - 2 has no second row below: the pass leaves it as it was.
    if (y + 2 < h) fire_row(reinterpret_cast<uint8_t*>(o) + 4, reinterpret_cast<const uint8_t*>(l + w) + 4,
                            reinterpret_cast<const uint8_t*>(l + 2 * int64_t{w}) + 4, inner);
    else if (w > 2) std::memcpy(o + 1, l + 1, size_t(w - 2) * 4);
    o[0] = 0;
    o[w - 1] = 0;
  }
}

void tolvek_add(uint32_t* dst, const uint32_t* src, int32_t level, int64_t n) {
  if (!dst || !src || n <= 0) return;
  // The mixer's add takes pairs of pixels; an odd last one goes here.
  mix_add_frames(dst, src, level, n & ~int64_t{1});
  if (!(n & 1)) return;
  const uint32_t lv = static_cast<uint32_t>(level < 0 ? 0 : level > 255 ? 255 : level);
  auto* d = reinterpret_cast<uint8_t*>(dst + n - 1);
  const auto* s = reinterpret_cast<const uint8_t*>(src + n - 1);
  for (int c = 0; c < 4; ++c) {
    // With d = 200 and s = 100, level 64 gives 200 + 50 = 250, and level 192 gives 100 + (200 x 63
    // >> 7) = 198. Level 0 keeps d, 255 leaves s alone.
    const uint32_t v = lv < 128 ? d[c] + ((s[c] * lv) >> 7) : s[c] + ((d[c] * (255 - lv)) >> 7);
    d[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

void tolvek_add_twice_ref(uint32_t* dst, const uint32_t* a, const uint32_t* b, int64_t n, uint32_t* keep) {
  if (!dst || !a || !b) return;
  for (int64_t i = 0; i < n; ++i) {
    if (keep) keep[i] = dst[i];
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
      uint32_t d = (dst[i] >> s) & 255;
      d = ((a[i] >> s) & 255) + d * 127 / 128;
      // Clamping between the adds changes the result: d = 200, a = 100, b = 0 gives 298, cut to
      // 255, then 253; without the cut it would end at 255.
      d = d > 255 ? 255 : d;
      d = ((b[i] >> s) & 255) + d * 127 / 128;
      d = d > 255 ? 255 : d;
      out |= d << s;
    }
    dst[i] = out;
  }
}

namespace {
// Byte lanes in 16 bits: 255 x 127 / 128 + 255 stays below 512.
SORM_CLONES void add_twice_bytes(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    uint16_t v = static_cast<uint16_t>(a[i] + (static_cast<uint16_t>(d[i] * 127) >> 7));
    v = v > 255 ? 255 : v;
    v = static_cast<uint16_t>(b[i] + (static_cast<uint16_t>(v * 127) >> 7));
    d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}
}  // namespace

void tolvek_add_twice(uint32_t* dst, const uint32_t* a, const uint32_t* b, int64_t n, uint32_t* keep) {
  if (!dst || !a || !b || n <= 0) return;
  // In pieces that stay in the first cache while the copy and the adds go over them.
  constexpr int64_t piece = 2048;
  for (int64_t i = 0; i < n; i += piece) {
    const int64_t m = n - i < piece ? n - i : piece;
    // The copy must come before the add, which overwrites this piece of dst.
    if (keep) std::memcpy(keep + i, dst + i, static_cast<size_t>(m) * 4);
    add_twice_bytes(reinterpret_cast<uint8_t*>(dst + i), reinterpret_cast<const uint8_t*>(a + i),
                    reinterpret_cast<const uint8_t*>(b + i), m * 4);
  }
}

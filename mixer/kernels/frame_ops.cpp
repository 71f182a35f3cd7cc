// Fast forms of the colour, luma, threshold, remap, deinterlace, fill and downscale kernels.
// Byte loops stay in 16-bit lanes; whole-pixel loops work on two bytes per 32-bit lane at once
// (B and R in one mask, G and the fourth byte in the other): every product there is at most
// 255 x 256, so the lanes never carry into each other. Per-position colour bytes come from a
// 64-byte pattern so the loop body has no index arithmetic in it.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/mem.h"
#include "mixer/kernels/kernel_par.h"
#include "mixer/kernels/mix_clones.h"
#include "mixer/kernels/mix_kernels.h"

namespace {
// Selects bytes 0 and 2 of a pixel, or bytes 1 and 3 once the pixel is shifted down by 8. The
// eight clear bits above each byte give a product or a sum room to grow.
constexpr uint32_t kLo = 0x00FF00FFu;
// Pixels handled per pass by the kernels that need a small table on the stack.
constexpr int kChunk = 256;

inline int64_t whole() { return static_cast<int64_t>(screen_width) * screen_height; }
// Rounds the pixel count down to even, so a frame with an odd total keeps its last pixel unchanged
// in the kernels that use this.
inline int64_t pairs_px() { return whole() & ~int64_t{1}; }
inline uint8_t* bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

// One pixel value repeated 16 times as bytes, lowest byte first, so that b[i] is the byte that
// belongs to position i of any run starting on a pixel.
struct pattern {
  alignas(64) uint8_t b[64];
  explicit pattern(uint32_t v) {
    for (int i = 0; i < 64; ++i) b[i] = static_cast<uint8_t>(v >> (8 * (i & 3)));
  }
};

// The weights add up to 256, so the sum is at most 255 x 256 = 65280 and fits 16 bits. L = 0 keeps
// d and L = 256 gives s exactly. With d = 100, s = 200 and L = 64: (100 x 192 + 200 x 64) >> 8 =
// 125.
MIX_CLONES void blend_bytes(uint8_t* d, const uint8_t* s, int64_t n, uint16_t L) {
  const uint16_t iL = static_cast<uint16_t>(256 - L);
  for (int64_t i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * iL + s[i] * L) >> 8);
}

// Each pixel's level in both 16-bit halves. Plain loops: gathers are slower than scalar loads here.
void map_levels(uint32_t* L, const uint8_t* map, const uint8_t* levels, int n) {
  // The multiplication copies the level into both halves: 128 becomes 0x00800080. A level from
  // this table is at most 255, so the destination keeps a weight of at least 1/256.
  for (int k = 0; k < n; ++k) L[k] = levels[map[k]] * 0x00010001u;
}

// A blend of each byte with its own complement: L = 256 inverts fully, while L = 128 brings every
// byte to 127, whatever it was.
MIX_CLONES void invert_bytes(uint8_t* d, int64_t n, uint16_t L) {
  const uint16_t iL = static_cast<uint16_t>(256 - L);
  for (int64_t i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * iL + (255 - d[i]) * L) >> 8);
}

MIX_CLONES void add_sat_bytes(uint8_t* d, const uint8_t* s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    uint16_t v = static_cast<uint16_t>(d[i] + s[i]);
    d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

MIX_CLONES void sub_sat_bytes(uint8_t* d, const uint8_t* s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(d[i] > s[i] ? d[i] - s[i] : 0);
}

// The shift divides by 256 and not 255, so 255 x 255 gives 254: even a full-valued source darkens
// slightly.
MIX_CLONES void mul_bytes(uint8_t* d, const uint8_t* s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * s[i]) >> 8);
}

// n a multiple of 4; the pattern repeats every 64 bytes.
MIX_CLONES void add_pattern_sat(uint8_t* d, int64_t n, const uint8_t* k) {
  int64_t i = 0;
  for (; i + 64 <= n; i += 64)
    for (int j = 0; j < 64; ++j) {
      uint16_t v = static_cast<uint16_t>(d[i + j] + k[j]);
      d[i + j] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  // The main loop stops at a multiple of 64, so restarting the pattern at j = 0 keeps the colour
  // bytes in phase with the pixels.
  for (int j = 0; i + j < n; ++j) {
    uint16_t v = static_cast<uint16_t>(d[i + j] + k[j]);
    d[i + j] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

MIX_CLONES void mul_pattern(uint8_t* d, int64_t n, const uint8_t* k) {
  int64_t i = 0;
  for (; i + 64 <= n; i += 64)
    for (int j = 0; j < 64; ++j) d[i + j] = static_cast<uint8_t>(static_cast<uint16_t>(d[i + j] * k[j]) >> 8);
  for (int j = 0; i + j < n; ++j) d[i + j] = static_cast<uint8_t>(static_cast<uint16_t>(d[i + j] * k[j]) >> 8);
}

// Chooses for each byte on its own, so one pixel can mix bytes of hi and lo. A byte equal to the
// limit takes lo.
MIX_CLONES void select_pattern(uint8_t* d, int64_t n, uint8_t above, const uint8_t* hi,
                                const uint8_t* lo) {
  int64_t i = 0;
  for (; i + 64 <= n; i += 64)
    for (int j = 0; j < 64; ++j) d[i + j] = d[i + j] > above ? hi[j] : lo[j];
  for (int j = 0; i + j < n; ++j) d[i + j] = d[i + j] > above ? hi[j] : lo[j];
}

MIX_CLONES void scale_bytes(uint8_t* d, const uint8_t* s, int64_t n, uint16_t L) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(static_cast<uint16_t>(s[i] * L) >> 8);
}

// Weights 28, 151 and 76 for bytes 0, 1 and 2 add up to 255, and the two parts are rounded down
// separately. A pixel with all three at 255 gives 178 + 75 = 253, so the result always fits a
// byte.
inline uint32_t luma_px(uint32_t p) {
  return ((28 * (p & 255) + 151 * ((p >> 8) & 255)) >> 8) + ((76 * ((p >> 16) & 255)) >> 8);
}

MIX_CLONES void luma_to_alpha_px(uint32_t* f, int64_t n) {
  for (int64_t i = 0; i < n; ++i) f[i] = (f[i] & 0x00FFFFFFu) | luma_px(f[i]) << 24;
}

// The luma goes into all four bytes, so the former fourth byte is lost.
MIX_CLONES void greyscale_px(uint32_t* f, int64_t n) {
  for (int64_t i = 0; i < n; ++i) f[i] = luma_px(f[i]) * 0x01010101u;
}

MIX_CLONES void luma8_px(uint8_t* d, const uint32_t* s, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(luma_px(s[i]));
}

// Every byte of the pixel gets its pixel's luma, for the byte loop below.
MIX_CLONES void luma_spread(uint32_t* S, const uint32_t* f, int n) {
  for (int i = 0; i < n; ++i) S[i] = luma_px(f[i]) * 0x01010101u;
}

// (c - S) x level stays within 16 bits: |c - S| <= 255 and level <= 128.
MIX_CLONES void saturate_bytes(uint8_t* d, const uint8_t* S, int n, int16_t L) {
  // Moves each byte away from or towards its pixel's luma; level 64 is a factor of 1 because of
  // the shift by 6. With luma 100, a byte of 200 at level 128 gives 300 and is cut to 255; a byte
  // of 50 at level 96 gives 25.
  for (int i = 0; i < n; ++i) {
    const int16_t v = static_cast<int16_t>(S[i] + (static_cast<int16_t>((d[i] - S[i]) * L) >> 6));
    d[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

MIX_CLONES void threshold_px(uint32_t* f, int64_t n, uint32_t T, uint32_t lo, uint32_t hi) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = f[i];
    f[i] = (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255) > T ? hi : lo;
  }
}

// Halving before adding keeps the sum within a byte, at the price of the low bits: 255 and 255
// give 254, 1 and 1 give 0.
MIX_CLONES void half_sum_bytes(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((a[i] >> 1) + (b[i] >> 1));
}

// Every byte of c x f >> 8, f 0..255.
MIX_CLONES void scale_px(uint32_t* d, const uint32_t* s, int64_t n, uint32_t f) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // The products of bytes 0 and 2 are shifted down into place. Those of bytes 1 and 3 need no
    // shift back: the bytes were moved down by 8 first, so the high half of each product already
    // lies where the byte belongs.
    d[i] = (((p & kLo) * f >> 8) & kLo) | (((p >> 8) & kLo) * f & ~kLo);
  }
}

MIX_CLONES void ramp_px(uint32_t* d, int64_t n, uint32_t colour, uint32_t step, int rising) {
  const uint32_t rb = colour & kLo, ga = (colour >> 8) & kLo;
  for (int64_t i = 0; i < n; ++i) {
    // Position in 1/256 steps; 65280 is 255 x 256. A rising ramp starts at factor 0 and a falling
    // one at 255. The caller's step of 65280 / n keeps t below 65280, so the subtraction cannot
    // wrap.
    const uint32_t t = static_cast<uint32_t>(i) * step;
    const uint32_t f = (rising ? t : 65280 - t) >> 8;
    d[i] = ((rb * f >> 8) & kLo) | (ga * f & ~kLo);
  }
}

MIX_CLONES void halve_row(uint32_t* d, const uint32_t* a, const uint32_t* b, int64_t n) {
  for (int64_t x = 0; x < n; ++x) {
    const uint32_t p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
    // Four bytes add up to at most 1020, which fits the 16-bit lane. The mean is rounded down: 10,
    // 20, 30 and 41 add up to 101 and give 25.
    const uint32_t rb = (p0 & kLo) + (p1 & kLo) + (p2 & kLo) + (p3 & kLo);
    const uint32_t ga = ((p0 >> 8) & kLo) + ((p1 >> 8) & kLo) + ((p2 >> 8) & kLo) + ((p3 >> 8) & kLo);
    // Shifting ga up by 6 is the division by 4 and the move back up by 8 in one step; the mask
    // drops the fraction bits.
    d[x] = ((rb >> 2) & kLo) | ((ga << 6) & ~kLo);
  }
}
}  // namespace

// Each 16-bit element holds two bytes that share one level, so a pixel takes two elements and two
// equal levels. They are weighted apart to keep every product sum in 16 bits. Levels must not
// exceed 256, or the inverse weight wraps.
MIX_CLONES void mix_blend_levels16(mix_u16a* d, const mix_u16a* s, const mix_u16a* L, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const uint16_t l = L[i], il = static_cast<uint16_t>(256 - l), dv = d[i], sv = s[i];
    const uint16_t lo = static_cast<uint16_t>((dv & 255) * il + (sv & 255) * l) >> 8;
    const uint16_t hi = static_cast<uint16_t>((dv >> 8) * il + (sv >> 8) * l) >> 8;
    d[i] = static_cast<uint16_t>(lo | hi << 8);
  }
}

// src_extra is the number of padding bytes after each source row; a negative value counts as 0.
// The destination has no padding. With an odd screen width the last column is left as it was.
void mix_blend_frames_stride(uint32_t* dst, const uint32_t* src, int32_t level,
                             int32_t src_extra) {
  if (!dst || !src) return;
  const uint16_t L = static_cast<uint16_t>(mix_clamp(level, 0, 256));
  const int64_t extra = src_extra < 0 ? 0 : src_extra, W = screen_width;
  const int64_t row = (W / 2) * 2 * 4;
  for (int64_t y = 0; y < screen_height; ++y)
    blend_bytes(bytes(dst) + y * W * 4, bytes(src) + y * (W * 4 + extra), row, L);
}

// The map holds one byte per pixel, used as an index into levels, so levels needs an entry for
// every value the map can hold, 256 in general.
void mix_blend_by_map(uint32_t* dst, const uint32_t* src, const uint8_t* map,
                      const uint8_t* levels) {
  if (!dst || !src || !map || !levels) return;
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) {
    uint32_t L[kChunk];
    for (int64_t i = lo; i < hi; i += kChunk) {
      // The last pass of a block may be shorter than a full chunk.
      const int m = static_cast<int>(std::min<int64_t>(kChunk, hi - i));
      map_levels(L, map + i, levels, m);
      mix_blend_levels16(reinterpret_cast<mix_u16a*>(dst + i),
                         reinterpret_cast<const mix_u16a*>(src + i),
                         reinterpret_cast<const mix_u16a*>(L), 2 * int64_t{m});
    }
  });
}

void mix_invert_level(uint32_t* frame, int32_t level) {
  if (!frame) return;
  const uint16_t L = static_cast<uint16_t>(mix_clamp(level, 0, 256));
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) {
    invert_bytes(bytes(frame + lo), (hi - lo) * 4, L);
  });
}

void mix_add_sat(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) {
    add_sat_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4);
  });
}

void mix_sub_sat(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) {
    sub_sat_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4);
  });
}

// The count goes through mix_pixel_count and is then made even. The block unit of 16 pixels equals
// the 64 bytes of one pattern.
void mix_add_colour_sat(uint32_t* dst, uint32_t colour, int64_t pixels) {
  if (!dst) return;
  const pattern k(colour);
  mix_for_blocks(mix_pixel_count(pixels) & ~int64_t{1}, 16, [&](int64_t lo, int64_t hi) {
    add_pattern_sat(bytes(dst + lo), (hi - lo) * 4, k.b);
  });
}

void mix_mul_frames(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) {
    mul_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4);
  });
}

void mix_tint(uint32_t* frame, uint32_t colour) {
  if (!frame) return;
  const pattern k(colour);
  mix_for_blocks(pairs_px(), 16, [&](int64_t lo, int64_t hi) {
    mul_pattern(bytes(frame + lo), (hi - lo) * 4, k.b);
  });
}

// Unlike mix_tint, this works on exactly the given number of pixels, an odd last one included, and
// in a single run.
void mix_tint_px(uint32_t* px, uint32_t colour, int64_t pixels) {
  if (!px || pixels <= 0) return;
  const pattern k(colour);
  mul_pattern(bytes(px), pixels * 4, k.b);
}

void mix_scale_plane8(uint8_t* dst, const uint8_t* src, int32_t level) {
  if (!dst || !src) return;
  const uint16_t L = static_cast<uint16_t>(mix_clamp(level, 0, 256));
  mix_for_blocks(whole(), 64, [&](int64_t lo, int64_t hi) { scale_bytes(dst + lo, src + lo, hi - lo, L); });
}

void mix_luma_to_alpha(uint32_t* frame) {
  if (!frame) return;
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) { luma_to_alpha_px(frame + lo, hi - lo); });
}

void mix_greyscale(uint32_t* frame) {
  if (!frame) return;
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) { greyscale_px(frame + lo, hi - lo); });
}

// Writes one byte per pixel and covers the whole frame, so dst needs screen_width x screen_height
// bytes.
void mix_frame_to_luma8(uint8_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  mix_for_blocks(whole(), 64, [&](int64_t lo, int64_t hi) { luma8_px(dst + lo, src + lo, hi - lo); });
}

void mix_saturation(uint32_t* frame, int32_t level) {
  if (!frame) return;
  const int32_t L = mix_clamp(level, 0, 128);
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) {
    uint32_t S[kChunk];
    for (int64_t i = lo; i < hi; i += kChunk) {
      const int m = static_cast<int>(std::min<int64_t>(kChunk, hi - i));
      // The luma of the chunk is taken before any of its bytes change, because saturate_bytes
      // overwrites the frame in place.
      luma_spread(S, frame + i, m);
      saturate_bytes(bytes(frame + i), reinterpret_cast<const uint8_t*>(S), 4 * m, static_cast<int16_t>(L));
    }
  });
}

void mix_threshold_luma(uint32_t* frame, int32_t level, uint32_t low, uint32_t high) {
  if (!frame) return;
  const int lv = level & 255;
  // The test is a strict "greater than" on the sum of three bytes, hence the - 1: level 155 gives
  // T = 299, so a sum of 300, a mean of 100, is the first to turn high. Level 255 would give -1
  // and wrap to a huge unsigned number; with 0 instead, all but pure black turns high.
  const uint32_t T = lv == 255 ? 0 : static_cast<uint32_t>(3 * (255 - lv) - 1);
  mix_for_blocks(pairs_px(), 2, [&](int64_t lo, int64_t hi) { threshold_px(frame + lo, hi - lo, T, low, high); });
}

void mix_threshold_channels(uint32_t* frame, int32_t level, uint32_t low, uint32_t high) {
  if (!frame) return;
  const pattern h(high), l(low);
  // A higher level lowers the limit: at 0 no byte can exceed 255 and everything turns low, at 255
  // every non-zero byte turns high. The fourth byte is tested like the others.
  const uint8_t above = static_cast<uint8_t>(255 - (level & 255));
  mix_for_blocks(pairs_px(), 16, [&](int64_t lo, int64_t hi) {
    select_pattern(bytes(frame + lo), (hi - lo) * 4, above, h.b, l.b);
  });
}

// Offsets count bytes, not pixels, one for each screen pixel. With 100 source pixels the last
// accepted offset is 396; rejected ones write 0. The frames must not overlap, as source pixels are
// read after others have been written.
void mix_remap_frame(const uint32_t* src, int64_t src_pixels, uint32_t* dst,
                     const int32_t* offsets) {
  if (!src || !dst || !offsets) return;
  // One unsigned compare rejects negative offsets and those past the last whole pixel.
  const uint64_t last = src_pixels > 0 ? static_cast<uint64_t>(src_pixels) * 4 - 4 : 0;
  const bool any = src_pixels > 0;
  const uint8_t* s = bytes(src);
  mix_for_blocks(whole(), 1, [&](int64_t lo, int64_t hi) {
    for (int64_t i = lo; i < hi; ++i) {
      // Widening with the sign first turns -4 into a huge unsigned number, which then fails the
      // compare with last.
      const uint64_t o = static_cast<uint64_t>(static_cast<int64_t>(offsets[i]));
      uint32_t v = 0;
      // memcpy allows offsets that are not a multiple of 4.
      if (any && o <= last) std::memcpy(&v, s + o, 4);
      dst[i] = v;
    }
  });
}

namespace {
// Keeps the rows of one parity, starting at first, and fills each row between two kept ones with
// their mean. With height 6, first = 0 copies rows 0, 2 and 4 and fills 1 and 3; first = 1 copies
// 1, 3 and 5 and fills 2 and 4. Rows outside the kept range, here 5 or 0, are not written, nor is
// the last column of an odd width.
void deinterlace(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int first) {
  if (!src || !dst || width < 2 || height < 2) return;
  const int64_t W = width, n = (width / 2) * 2 * 4;
  for (int64_t y = first; y <= 2 * (height / 2) - 2 + first && y < height; y += 2)
    std::memcpy(dst + y * W, src + y * W, static_cast<size_t>(n));
  for (int64_t k = 0; k < height / 2 - 1; ++k) {
    // Both neighbours are read from src, so the result does not depend on what dst held.
    const int64_t y = first + 2 * k + 1;
    if (y + 1 >= height) break;
    half_sum_bytes(bytes(dst + y * W), bytes(src + (y - 1) * W), bytes(src + (y + 1) * W), n);
  }
}
}  // namespace

void mix_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  deinterlace(src, dst, width, height, 0);
}

void mix_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  deinterlace(src, dst, width, height, 1);
}

// Type 0 fills with the plain colour, 1 rises from black and 2 falls from the full factor of 255.
// Any other type writes nothing.
void mix_fill_ramp(uint32_t* dst, uint32_t colour, int64_t count, int32_t type) {
  if (!dst || count < 1 || type < 0 || type > 2) return;
  if (type == 0) {
    std::fill_n(dst, count, colour);
    return;
  }
  // The integer step keeps the rising ramp short of the top: 256 pixels give step 255, and the
  // last factor is 255 x 255 >> 8 = 254.
  const uint32_t step = static_cast<uint32_t>(65280 / count);
  // Past 65280 pixels the step is 0 and i x step stays 0 whatever i is.
  ramp_px(dst, count, colour, step, type == 1);
}

// The vertical counterpart of mix_fill_ramp: one source row is repeated down the screen with a
// factor per row. Four rows give step 16320 and the factors 0, 63, 127, 191 for type 1, or 255,
// 191, 127, 63 for type 2.
void mix_fill_rows_ramp(uint32_t* dst, const uint32_t* row, int32_t rows, int32_t type) {
  if (!dst || !row || rows < 1 || type < 0 || type > 2) return;
  const int64_t W = screen_width, step = 65280 / rows;
  for (int64_t r = 0; r < rows; ++r) {
    if (type == 0) {
      std::memcpy(dst + r * W, row, static_cast<size_t>(W) * 4);
      continue;
    }
    const uint32_t f = static_cast<uint32_t>((type == 2 ? 65280 - r * step : r * step) >> 8);
    scale_px(dst + r * W, row, W, f);
  }
}

// Each destination pixel is the mean of a 2 x 2 source square. src must hold 2 dst_w x 2 dst_h
// pixels without row padding; the size is not tested here.
bool mix_halve(uint32_t* dst, int32_t dst_w, int32_t dst_h, const uint32_t* src) {
  if (!dst || !src || dst_w <= 0 || dst_h <= 0) return false;
  const int64_t DW = dst_w, SW = 2 * DW;
  // Rows as the blocks: each block is a whole number of destination rows.
  mix_for_blocks(int64_t{dst_h} * DW, DW, [&](int64_t lo, int64_t hi) {
    // The division recovers row numbers from pixel positions, which is exact as long as blocks
    // begin and end on row boundaries.
    for (int64_t y = lo / DW; y < hi / DW; ++y)
      halve_row(dst + y * DW, src + 2 * y * SW, src + (2 * y + 1) * SW, DW);
  });
  return true;
}

// The fixed-size form: it tests both buffers' pixel counts before it hands over to mix_halve, and
// returns false with dst untouched if either is too small.
bool mix_halve_2160(uint32_t* dst, int64_t dst_pixels, const uint32_t* src, int64_t src_pixels) {
  constexpr int64_t SW = mix_halve_src_w, SH = mix_halve_src_h, DW = SW / 2, DH = SH / 2;
  if (!dst || !src || dst_pixels < DW * DH || src_pixels < SW * SH) return false;
  return mix_halve(dst, DW, DH, src);
}

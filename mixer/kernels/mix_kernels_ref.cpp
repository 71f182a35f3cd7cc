// Plain definitions of the full-frame kernels, byte by byte as the formulas read.
#include <cstddef>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/kernels/mix_kernels.h"

namespace {
inline int64_t whole() { return static_cast<int64_t>(screen_width) * screen_height; }
inline uint8_t* bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }
// Negative products rely on the floor: a plain division by 256 would round them towards zero and
// give other bytes when s is below d.
inline int floor_div256(int v) { return v >> 8; }  // arithmetic shift: rounds towards -inf
// L runs from 0 (d itself) to 256 (exactly s), and the result stays between the two. With L = 128,
// d = 10 and s = 13 give 10 + 1 = 11; swapped, the product -384 floors to -2 and gives 11 again.
inline int blend(int d, int s, int L) { return d + floor_div256((s - d) * L); }
// Overflow is mirrored instead of clipped: 255 stays, 256 gives 255, 300 gives 211.
inline int fold_add(int v) { return v <= 255 ? v : 511 - v; }
// Mirrors below zero with an offset of one, so -1 gives 0 and -255 gives 254, which always fits a
// byte.
inline int fold_sub(int v) { return v >= 0 ? v : -v - 1; }
inline int sum3(uint32_t p) { return (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255); }
}  // namespace

// Zero is a valid count and does no work; a negative count or one beyond the frame means the whole
// frame.
int64_t mix_pixel_count(int64_t pixels) {
  int64_t all = whole();
  if (pixels < 0 || pixels > all) return all;
  return pixels;
}

void mix_blend_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels) {
  if (!dst || !src) return;
  int L = mix_clamp(level, 0, 256);
  // Rounded down to an even count: with 7 pixels asked for, the seventh keeps its old value.
  int64_t n = mix_pixel_count(pixels) & ~int64_t{1};
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < n * 4; ++i) d[i] = static_cast<uint8_t>(blend(d[i], s[i], L));
}

void mix_blend_lumakey_ref(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position,
                           int64_t pixels) {
  if (!dst || !src || slot < 0 || slot >= mix_lumakey_slots) return;
  const uint32_t* t = mix_lumakey_tables[slot].level8;
  int pos = mix_clamp(position, 0, 255);
  int64_t n = mix_pixel_count(pixels);
  for (int64_t i = 0; i < n; ++i) {
    // The sum reaches 765 and the position adds up to 1530, so the index runs from 0 to 2295. Only
    // the entry's low 16 bits are the weight.
    int L = static_cast<int>(t[sum3(src[i]) + 6 * pos] & 0xFFFF);
    uint8_t* d = bytes(dst + i);
    const uint8_t* s = bytes(src + i);
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(blend(d[c], s[c], L));
  }
}

void mix_lumashade_ref(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position) {
  if (!dst || !src || !coltab || slot < 0 || slot >= mix_lumakey_slots) return;
  const int32_t* t = mix_lumakey_tables[slot].bright;
  int pos = mix_clamp(position, 0, 255);
  int64_t n = whole();
  for (int64_t i = 0; i < n; ++i) {
    // src only selects the row, its colour never reaches dst. An entry whose upper part is 127
    // selects row 0, and 0 selects row 127.
    int v = t[sum3(src[i]) + 6 * pos] >> 8;
    const uint8_t* row = coltab + (127 - v) * 256;
    uint8_t* d = bytes(dst + i);
    for (int c = 0; c < 3; ++c) d[c] = row[d[c]];
  }
}

void mix_multiply_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  int lv = mix_clamp(level, 0, 255);
  int64_t n = whole() & ~int64_t{1};
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < n * 4; ++i) {
    int m = (d[i] * s[i]) >> 8;
    // Two fades meet at the product: dst to product below 128, product to src from there on. With
    // d = 200 and s = 100 the product is 78; level 64 gives 139, level 192 gives 89. Level 255 has
    // weight 254, so src is not quite reached.
    d[i] = static_cast<uint8_t>(lv < 128 ? blend(d[i], m, 2 * lv) : blend(m, s[i], 2 * lv - 256));
  }
}

void mix_add_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels) {
  if (!dst || !src) return;
  int lv = mix_clamp(level, 0, 255);
  int64_t n = mix_pixel_count(pixels) & ~int64_t{1};
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < n * 4; ++i) {
    // Level 0 leaves dst and level 255 gives src alone; around the middle both count almost fully,
    // which is why the sum needs the clip.
    int v = lv < 128 ? d[i] + ((s[i] * lv) >> 7) : s[i] + ((d[i] * (255 - lv)) >> 7);
    d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

void mix_add_frames_px_ref(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels) {
  if (!dst || !src) return;
  int lv = mix_clamp(level, 0, 255);
  int64_t n = mix_pixel_count(pixels);
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < n * 4; ++i) {
    // The switch sits at 127, where the dst factor is 128 / 128 and the result is the plain sum:
    // 200 + 100 = 300, folded to 211.
    int v = lv < 127 ? d[i] + ((s[i] * lv) >> 7) : s[i] + ((d[i] * (255 - lv)) >> 7);
    d[i] = static_cast<uint8_t>(fold_add(v));
  }
}

void mix_sub_frames_ref(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  int lv = mix_clamp(level, 0, 255);
  int64_t n = whole();
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < n * 4; ++i) {
    // At 127 this is exactly d - s: 50 - 80 = -30 folds to 29. At 255 the dst term is gone and a
    // non-zero s ends up as s - 1.
    int v = lv < 127 ? d[i] - ((s[i] * lv) >> 7) : ((d[i] * (255 - lv)) >> 7) - s[i];
    d[i] = static_cast<uint8_t>(fold_sub(v));
  }
}

void mix_displace_frame_ref(uint32_t* out, const uint32_t* base, const uint32_t* map,
                            int32_t amount) {
  if (!out || !base || !map) return;
  // The amount wraps instead of being clamped: 256 acts as 0 and -1 as 255.
  int a = amount & 255;
  int W = screen_width, H = screen_height;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      size_t i = static_cast<size_t>(y) * W + x;
      uint32_t p = map[i];
      int b = p & 255, g = (p >> 8) & 255, r = (p >> 16) & 255;
      // The 16-bit mask makes large products start over: with a = 255, a sum of 257 shifts by 127
      // pixels, but 258 shifts by 0.
      int dx = (((b + g) * a) & 0xFFFF) >> 9;
      int dy = (((g + r) * a) & 0xFFFF) >> 9;
      // Offsets are never negative, so the source lies at or after the written pixel in scan
      // order; past the border the last column or row repeats.
      int sx = x + dx < W - 1 ? x + dx : W - 1;
      int sy = y + dy < H - 1 ? y + dy : H - 1;
      out[i] = base[static_cast<size_t>(sy) * W + sx];
    }
}

void mix_copy_above_luma_ref(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  // Level 0 gives 765, which no sum exceeds, so nothing is copied; level 255 copies all but black.
  int T = 765 - 3 * mix_clamp(level, 0, 255);
  int64_t n = whole();
  for (int64_t i = 0; i < n; ++i)
    if (sum3(src[i]) > T) dst[i] = src[i];
}

void mix_copy_below_luma_ref(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  // Level 0 copies all but full white, level 255 nothing. A sum equal to the threshold is copied
  // neither here nor by the above-luma kernel.
  int T = 765 - 3 * mix_clamp(level, 0, 255);
  int64_t n = whole();
  for (int64_t i = 0; i < n; ++i)
    if (sum3(src[i]) < T) dst[i] = src[i];
}

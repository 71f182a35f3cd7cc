// Plain definitions of the colour, luma, threshold, remap, deinterlace, fill and downscale
// kernels, byte by byte as the formulas read.
#include <cstddef>
#include <cstring>

#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"

namespace {
inline int64_t whole() { return static_cast<int64_t>(screen_width) * screen_height; }
// Clearing the low bit drops one pixel from an odd frame: 5 x 3 gives 14, and pixel 14, the last,
// stays as it was.
inline int64_t pairs_px() { return whole() & ~int64_t{1}; }
inline uint8_t* bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }
// The shift rounds a negative step down where a division would round towards zero: d 10, s 9, L
// 128 gives -128 >> 8 = -1, so 9 and not 10. With L in 0..256 the result lies between d and s, so
// the callers' casts to a byte lose nothing.
inline int blend(int d, int s, int L) { return d + ((s - d) * L >> 8); }  // floor: shift
inline int byte_of(uint32_t v, int c) { return static_cast<int>((v >> (8 * c)) & 255); }
inline int sum3(uint32_t p) { return byte_of(p, 0) + byte_of(p, 1) + byte_of(p, 2); }
// The red part is shifted apart from the other two, and that matters for byte equality: white
// gives 178 + 75 = 253, while one shift of the whole sum would give 254.
inline int luma(uint32_t p) {
  int b = byte_of(p, 0), g = byte_of(p, 1), r = byte_of(p, 2);
  return ((28 * b + 151 * g) >> 8) + ((76 * r) >> 8);
}
}  // namespace

void mix_blend_frames_stride_ref(uint32_t* dst, const uint32_t* src, int32_t level,
                                 int32_t src_extra) {
  if (!dst || !src) return;
  int L = mix_clamp(level, 0, 256);
  int64_t extra = src_extra < 0 ? 0 : src_extra;
  // Pairs are counted per row here, so an odd width skips the last pixel of each row: width 5
  // blends 16 bytes.
  int64_t row = (screen_width / 2) * 2 * 4;
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int y = 0; y < screen_height; ++y) {
    uint8_t* dr = d + y * static_cast<int64_t>(screen_width) * 4;
    // The extra is in bytes and need not be a multiple of 4, which is why rows are addressed
    // through byte pointers.
    const uint8_t* sr = s + y * (static_cast<int64_t>(screen_width) * 4 + extra);
    for (int64_t i = 0; i < row; ++i) dr[i] = static_cast<uint8_t>(blend(dr[i], sr[i], L));
  }
}

void mix_blend_by_map_ref(uint32_t* dst, const uint32_t* src, const uint8_t* map,
                          const uint8_t* levels) {
  if (!dst || !src || !map || !levels) return;
  int64_t n = pairs_px();
  for (int64_t i = 0; i < n; ++i) {
    // A level from the table is a byte and stops at 255, so full weight is not quite a copy: 0
    // towards 255 ends at 254, while 255 towards 0 reaches 0 because the step is rounded down.
    int L = levels[map[i]];
    uint8_t* d = bytes(dst + i);
    const uint8_t* s = bytes(src + i);
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(blend(d[c], s[c], L));
  }
}

void mix_invert_level_ref(uint32_t* frame, int32_t level) {
  if (!frame) return;
  int L = mix_clamp(level, 0, 256);
  uint8_t* d = bytes(frame);
  // Level 256 gives the full inverse. At 128 the picture collapses to mid grey: 200 moves by -145
  // x 128 >> 8 = -73 to 127, and 0 also becomes 127.
  for (int64_t i = 0; i < pairs_px() * 4; ++i) d[i] = static_cast<uint8_t>(blend(d[i], 255 - d[i], L));
}

void mix_add_sat_ref(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < pairs_px() * 4; ++i) {
    int v = d[i] + s[i];
    d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

void mix_sub_sat_ref(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  for (int64_t i = 0; i < pairs_px() * 4; ++i) {
    int v = d[i] - s[i];
    d[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
  }
}

void mix_add_colour_sat_ref(uint32_t* dst, uint32_t colour, int64_t pixels) {
  if (!dst) return;
  int64_t n = mix_pixel_count(pixels) & ~int64_t{1};
  uint8_t* d = bytes(dst);
  for (int64_t i = 0; i < n * 4; ++i) {
    // The low two bits of the byte index choose the colour's byte, with byte 0 in the lowest 8
    // bits, which matches how a little-endian machine stores the pixel.
    int v = d[i] + byte_of(colour, static_cast<int>(i & 3));
    d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

void mix_mul_frames_ref(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  uint8_t* d = bytes(dst);
  const uint8_t* s = bytes(src);
  // The shift divides by 256, not 255, so even white times white darkens a step: 65025 >> 8 = 254.
  for (int64_t i = 0; i < pairs_px() * 4; ++i) d[i] = static_cast<uint8_t>((d[i] * s[i]) >> 8);
}

void mix_tint_ref(uint32_t* frame, uint32_t colour) {
  if (!frame) return;
  uint8_t* d = bytes(frame);
  for (int64_t i = 0; i < pairs_px() * 4; ++i)
    d[i] = static_cast<uint8_t>((d[i] * byte_of(colour, static_cast<int>(i & 3))) >> 8);
}

void mix_tint_px_ref(uint32_t* px, uint32_t colour, int64_t pixels) {
  if (!px) return;
  uint8_t* d = bytes(px);
  // The count is taken as given: an odd last pixel is tinted too, and zero or a negative count
  // does nothing instead of meaning the whole frame.
  for (int64_t i = 0; i < pixels * 4; ++i)
    d[i] = static_cast<uint8_t>((d[i] * byte_of(colour, static_cast<int>(i & 3))) >> 8);
}

void mix_scale_plane8_ref(uint8_t* dst, const uint8_t* src, int32_t level) {
  if (!dst || !src) return;
  int L = mix_clamp(level, 0, 256);
  // A plane has no pairs, so an odd last byte is scaled as well. Level 256 copies the source
  // exactly.
  for (int64_t i = 0; i < whole(); ++i) dst[i] = static_cast<uint8_t>((src[i] * L) >> 8);
}

void mix_luma_to_alpha_ref(uint32_t* frame) {
  if (!frame) return;
  for (int64_t i = 0; i < pairs_px(); ++i)
    frame[i] = (frame[i] & 0x00FFFFFFu) | static_cast<uint32_t>(luma(frame[i])) << 24;
}

void mix_greyscale_ref(uint32_t* frame) {
  if (!frame) return;
  // The multiplication repeats the luma in all four bytes, 0x5A giving 0x5A5A5A5A. Luma is at most
  // 253, so no byte carries into the next.
  for (int64_t i = 0; i < pairs_px(); ++i) frame[i] = static_cast<uint32_t>(luma(frame[i])) * 0x01010101u;
}

void mix_frame_to_luma8_ref(uint8_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  for (int64_t i = 0; i < whole(); ++i) dst[i] = static_cast<uint8_t>(luma(src[i]));
}

void mix_saturation_ref(uint32_t* frame, int32_t level) {
  if (!frame) return;
  int L = mix_clamp(level, 0, 128);
  for (int64_t i = 0; i < pairs_px(); ++i) {
    // The luma must be taken before the loop below, which overwrites the bytes it is made from.
    int S = luma(frame[i]);
    uint8_t* d = bytes(frame + i);
    for (int c = 0; c < 4; ++c) {
      // Level 128 doubles each byte's distance from the luma, so the clamp is needed: S 100 and
      // byte 200 give 100 + 200 = 300, stored as 255. The fourth byte is moved in the same way.
      int v = S + ((d[c] - S) * L >> 6);
      d[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

void mix_threshold_luma_ref(uint32_t* frame, int32_t level, uint32_t low, uint32_t high) {
  if (!frame) return;
  // The level wraps instead of clamping, so 256 acts as 0.
  int lv = level & 255;
  // The formula would give -1 at level 255 and turn black high as well; 0 keeps black low. Level
  // 254 gives 2, and level 0 gives 764, which white alone exceeds with its sum of 765.
  int T = lv == 255 ? 0 : 3 * (255 - lv) - 1;
  for (int64_t i = 0; i < pairs_px(); ++i) frame[i] = sum3(frame[i]) > T ? high : low;
}

void mix_threshold_channels_ref(uint32_t* frame, int32_t level, uint32_t low, uint32_t high) {
  if (!frame) return;
  int lv = level & 255;
  uint8_t* d = bytes(frame);
  for (int64_t i = 0; i < pairs_px() * 4; ++i) {
    int c = static_cast<int>(i & 3);
    // Each byte is decided by itself, so one pixel can mix bytes of both colours. At level 0 no
    // byte exceeds 255 and all take the low colour; at 255 any non-zero byte takes the high one.
    d[i] = static_cast<uint8_t>(d[i] > 255 - lv ? byte_of(high, c) : byte_of(low, c));
  }
}

void mix_remap_frame_ref(const uint32_t* src, int64_t src_pixels, uint32_t* dst,
                         const int32_t* offsets) {
  if (!src || !dst || !offsets) return;
  // Last byte offset at which four bytes still fit: 10 pixels give 36. With no pixels it is -4, so
  // every offset fails the test and the output is 0.
  const int64_t last = src_pixels * 4 - 4;
  for (int64_t i = 0; i < whole(); ++i) {
    int64_t o = offsets[i];
    uint32_t v = 0;
    // Offsets count bytes and may fall between pixels; the copy through memcpy makes such an
    // unaligned read valid.
    if (o >= 0 && o <= last) std::memcpy(&v, bytes(src) + o, 4);
    dst[i] = v;
  }
}

namespace {
void deinterlace_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                     int first) {
  if (!src || !dst || width < 2 || height < 2) return;
  const int64_t W = width, n = (width / 2) * 2 * 4;
  auto row = [&](const uint32_t* f, int64_t y) { return bytes(f + y * W); };
  // Kept rows first, row first, first + 2, ... up to the last full pair.
  for (int y = first; y <= 2 * (height / 2) - 2 + first && y < height; y += 2)
    std::memcpy(bytes(dst + y * W), row(src, y), static_cast<size_t>(n));
  // Fills the rows between the kept ones. With height 6, first 0 keeps rows 0, 2, 4 and writes 1
  // and 3, leaving row 5 untouched; first 1 keeps 1, 3, 5 and writes 2 and 4, leaving row 0.
  for (int k = 0; k < height / 2 - 1; ++k) {
    int64_t y = first + 2 * k + 1;
    if (y + 1 >= height) break;
    const uint8_t* a = row(src, y - 1);
    const uint8_t* b = row(src, y + 1);
    uint8_t* d = bytes(dst + y * W);
    // Both bytes are halved before the addition, so two odd values lose one: 255 and 255 give 254,
    // 1 and 1 give 0.
    for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((a[i] >> 1) + (b[i] >> 1));
  }
}
}  // namespace

void mix_deinterlace_even_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  deinterlace_ref(src, dst, width, height, 0);
}

void mix_deinterlace_odd_ref(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  deinterlace_ref(src, dst, width, height, 1);
}

void mix_fill_ramp_ref(uint32_t* dst, uint32_t colour, int64_t count, int32_t type) {
  if (!dst || count < 1 || type < 0 || type > 2) return;
  // 65280 is 255 x 256, so the factor stays within 0..255. A count of 4 gives step 16320 and
  // factors 0, 63, 127, 191 upwards or 255, 191, 127, 63 downwards. Above 65280 pixels the step is
  // 0 and the ramp is flat.
  const int64_t step = 65280 / count;
  for (int64_t i = 0; i < count; ++i) {
    if (type == 0) {
      // The plain fill bypasses the factor, since even 255 would darken the colour: 200 x 255 >> 8
      // = 199.
      dst[i] = colour;
      continue;
    }
    int64_t f = (type == 1 ? i * step : 65280 - i * step) >> 8;
    uint32_t v = 0;
    for (int c = 0; c < 4; ++c) v |= static_cast<uint32_t>((byte_of(colour, c) * f) >> 8) << (8 * c);
    dst[i] = v;
  }
}

void mix_fill_rows_ramp_ref(uint32_t* dst, const uint32_t* row, int32_t rows, int32_t type) {
  if (!dst || !row || rows < 1 || type < 0 || type > 2) return;
  const int64_t step = 65280 / rows, W = screen_width;
  for (int64_t r = 0; r < rows; ++r) {
    int64_t f = (type == 2 ? 65280 - r * step : r * step) >> 8;
    for (int64_t x = 0; x < W; ++x) {
      // The source row is read again for each output row, so it must lie outside the rows written:
      // a ramp up writes its first row black.
      uint32_t p = row[x], v = 0;
      if (type == 0) v = p;
      else
        for (int c = 0; c < 4; ++c) v |= static_cast<uint32_t>((byte_of(p, c) * f) >> 8) << (8 * c);
      dst[r * W + x] = v;
    }
  }
}

bool mix_halve_ref(uint32_t* dst, int32_t dst_w, int32_t dst_h, const uint32_t* src) {
  if (!dst || !src || dst_w <= 0 || dst_h <= 0) return false;
  const int64_t DW = dst_w, SW = 2 * DW;
  for (int64_t y = 0; y < dst_h; ++y)
    for (int64_t x = 0; x < DW; ++x) {
      // Start of the 2 x 2 block; the source is exactly twice as wide, so a[SW] is the pixel
      // below.
      const uint32_t* a = src + 2 * y * SW + 2 * x;
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) {
        // Four bytes add up to at most 1020, which the shift brings back to 255 or less; 10, 11,
        // 11, 11 give 43 >> 2 = 10.
        int s = byte_of(a[0], c) + byte_of(a[1], c) + byte_of(a[SW], c) + byte_of(a[SW + 1], c);
        v |= static_cast<uint32_t>(s >> 2) << (8 * c);
      }
      dst[y * DW + x] = v;
    }
  return true;
}

bool mix_halve_2160_ref(uint32_t* dst, int64_t dst_pixels, const uint32_t* src,
                        int64_t src_pixels) {
  constexpr int64_t SW = mix_halve_src_w, SH = mix_halve_src_h, DW = SW / 2, DH = SH / 2;
  // Both sizes are checked before anything is written, as the general kernel gets no buffer sizes
  // and cannot check them.
  if (!dst || !src || dst_pixels < DW * DH || src_pixels < SW * SH) return false;
  return mix_halve_ref(dst, DW, DH, src);
}

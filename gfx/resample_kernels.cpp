// Box and doubler kernels: the plain per-pixel references and the row kernels the resamplers
// use. The fast rows add the channels of a pixel side by side in one register: two channels
// 16 bits apart never carry into each other (at most 16 x 255 per lane).
#include "gfx/resample_kernels.h"

#include <algorithm>

#include "gfx/resample.h"

#include "gfx/kernel_clones.h"

namespace {
// Only the references check their arguments. The row kernels further down trust their caller for
// pointers, columns and row lengths.
bool box_args_ok(const void* dst, int32_t dw, int32_t dh, const void* src, int32_t sw,
                 int32_t sh, int32_t stride) {
  return dst && src && dw > 0 && dh > 0 && sw > 0 && sh > 0 && stride >= 0;
}

// Sample k of a box: (k x step) >> 16, kept inside the source whatever the sizes.
int64_t box_pos(int64_t k, int64_t step, int32_t size) {
  return std::min<int64_t>((k * step) >> 16, size - 1);
}

uint32_t byte_of(uint32_t v, int shift) { return (v >> shift) & 255; }

// Works out every position per pixel instead of from a column list. pick gets the destination by
// reference, so it can keep old bytes, then the samples in the order upper first, upper second,
// lower first, lower second.
template <typename Out, typename In, typename Pick>
void box4_ref_common(Out* dst, int32_t dw, int32_t dh, const In* src, int32_t sw, int32_t sh,
                     int32_t stride, bool eight_bit_columns, Pick pick) {
  if (!box_args_ok(dst, dw, dh, src, sw, sh, stride)) return;
  const int64_t S = stride ? stride : sw;
  // The division truncates exactly as half_step does in the resampler; a change of rounding in one
  // has to be made in the other or the results part.
  const int64_t sx = (static_cast<int64_t>(sw - 1) * 65536) / (2 * int64_t{dw});
  const int64_t sy = (static_cast<int64_t>(sh - 1) * 65536) / (2 * int64_t{dh});
  for (int64_t j = 0; j < dh; ++j) {
    const int64_t y0 = box_pos(2 * j, sy, sh), y1 = box_pos(2 * j + 1, sy, sh);
    for (int64_t i = 0; i < dw; ++i) {
      const int64_t x0 = box_pos(2 * i, sx, sw);
      // Adding only the whole part of the step makes both columns equal while the step is under
      // one pixel, as when a width is halved.
      const int64_t x1 = eight_bit_columns ? std::min<int64_t>(x0 + (sx >> 16), sw - 1)
                                           : box_pos(2 * i + 1, sx, sw);
      pick(dst[j * dw + i], src[y0 * S + x0], src[y0 * S + x1], src[y1 * S + x0],
           src[y1 * S + x1]);
    }
  }
}

// Has to give the same steps as quarter_step in the resampler, including 0 for sources of one or
// two pixels.
int64_t box16_step(int32_t size, int32_t d) {
  return size >= 3 ? (static_cast<int64_t>(size - 3) * 65536) / (4 * int64_t{d}) : 0;
}
}  // namespace

void img_downscale_box4_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                            int32_t sw, int32_t sh, int32_t stride) {
  box4_ref_common(dst, dw, dh, src, sw, sh, stride, false,
                  [](uint32_t& o, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
                    // The old fourth byte survives, so the destination's previous contents matter
                    // to the result.
                    uint32_t v = o & 0xFF000000u;
                    // The sum is shifted once at the end and rounds down: 10, 11, 11 and 11 add up
                    // to 43 and give 10.
                    for (int s = 0; s < 24; s += 8)
                      v |= ((byte_of(a, s) + byte_of(b, s) + byte_of(c, s) + byte_of(d, s)) >> 2)
                           << s;
                    o = v;
                  });
}

void img_downscale_box4_rgba_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                 int32_t sw, int32_t sh, int32_t stride) {
  box4_ref_common(dst, dw, dh, src, sw, sh, stride, false,
                  [](uint32_t& o, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
                    // Starts from 0 since the loop reaches shift 24 and so writes all four bytes.
                    uint32_t v = 0;
                    for (int s = 0; s < 32; s += 8)
                      v |= ((byte_of(a, s) + byte_of(b, s) + byte_of(c, s) + byte_of(d, s)) >> 2)
                           << s;
                    o = v;
                  });
}

void img_downscale_box4_8_ref(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                              int32_t sw, int32_t sh, int32_t stride) {
  box4_ref_common(dst, dw, dh, src, sw, sh, stride, true,
                  [](uint8_t& o, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
                    // The bytes are added as int, so the largest sum, 1020, does not wrap before
                    // the shift.
                    o = static_cast<uint8_t>((a + b + c + d) >> 2);
                  });
}

void gfx_downscale_box4_grey8_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                                  int32_t sw, int32_t sh) {
  box4_ref_common(dst, dw, dh, src, sw, sh, 0, false,
                  [](uint32_t& o, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
                    const uint32_t v = static_cast<uint32_t>(a + b + c + d) >> 2;
                    // The multiplication copies v into the three low bytes: 0x40 becomes 0x404040.
                    // With v at most 255, no byte carries into the next.
                    o = (o & 0xFF000000u) | v * 0x010101u;
                  });
}

void img_downscale_box16_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                             int32_t sw, int32_t sh, int32_t stride) {
  if (!box_args_ok(dst, dw, dh, src, sw, sh, stride)) return;
  const int64_t S = stride ? stride : sw;
  const int64_t sx = box16_step(sw, dw), sy = box16_step(sh, dh);
  for (int64_t j = 0; j < dh; ++j)
    for (int64_t i = 0; i < dw; ++i) {
      // The source's fourth byte is not summed. Sixteen samples reach at most 4080, and 4080 >> 4
      // is 255, so each average fits its byte.
      uint32_t sum[3] = {};
      for (int ky = 0; ky < 4; ++ky)
        for (int kx = 0; kx < 4; ++kx) {
          const uint32_t p = src[box_pos(4 * j + ky, sy, sh) * S + box_pos(4 * i + kx, sx, sw)];
          for (int c = 0; c < 3; ++c) sum[c] += byte_of(p, 8 * c);
        }
      dst[j * dw + i] = 0xFF000000u | (sum[2] >> 4) << 16 | (sum[1] >> 4) << 8 | sum[0] >> 4;
    }
}

void img_downscale_box16_8_ref(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                               int32_t sw, int32_t sh, int32_t stride) {
  if (!box_args_ok(dst, dw, dh, src, sw, sh, stride)) return;
  const int64_t S = stride ? stride : sw;
  const int64_t sx = box16_step(sw, dw), sy = box16_step(sh, dh);
  for (int64_t j = 0; j < dh; ++j)
    for (int64_t i = 0; i < dw; ++i) {
      // Only the first column is placed by position; the others follow in whole steps. For 1000 to
      // 100 the step is 163348 (about 2.49), so output column 1 reads 9, 11, 13 and 15, where
      // img_downscale_box16_ref would read 9, 12, 14 and 17.
      const int64_t x0 = box_pos(4 * i, sx, sw);
      uint32_t sum = 0;
      for (int ky = 0; ky < 4; ++ky)
        for (int kx = 0; kx < 4; ++kx)
          sum += src[box_pos(4 * j + ky, sy, sh) * S +
                     std::min<int64_t>(x0 + kx * (sx >> 16), sw - 1)];
      dst[j * dw + i] = static_cast<uint8_t>(sum >> 4);
    }
}

void gfx_upscale2x_320x240_flip_ref(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  // Each byte is halved before adding, so both remainders are lost: 255 and 255 give 254, 1 and 1
  // give 0. The fast version must round the same way, so this can't become (p + q) >> 1.
  auto halves = [](uint32_t keep, uint32_t p, uint32_t q) {
    uint32_t v = keep & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) v |= ((byte_of(p, s) >> 1) + (byte_of(q, s) >> 1)) << s;
    return v;
  };
  for (int k = 0; k < 240; ++k) {
    const uint32_t* s = src + (239 - k) * 320;
    uint32_t* d = dst + 2 * k * 640;
    for (int j = 0; j < 320; ++j) d[2 * j] = s[j];
    for (int j = 0; j < 319; ++j) d[2 * j + 1] = halves(d[2 * j + 1], s[j], s[j + 1]);
    // The last column has no right neighbour and repeats the source pixel whole, fourth byte
    // included.
    d[639] = s[319];
  }
  // Needs every even row finished, since row 2k + 2 is read as well. At odd columns it halves
  // values that were already halved once.
  for (int k = 0; k < 239; ++k)
    for (int x = 0; x < 640; ++x) {
      uint32_t& o = dst[(2 * k + 1) * 640 + x];
      o = halves(o, dst[2 * k * 640 + x], dst[(2 * k + 2) * 640 + x]);
    }
  for (int x = 0; x < 640; ++x) dst[479 * 640 + x] = dst[478 * 640 + x];
}

// r0 and r1 may be the same row, as they are only read, but __restrict promises that the
// destination overlaps neither the source rows nor the column lists.
SORM_CLONES
void box4_row32_fast(uint32_t* __restrict dst, int32_t dw, const uint32_t* r0, const uint32_t* r1,
                     const int32_t* __restrict x0, const int32_t* __restrict x1, bool rgba) {
  if (rgba) {
    for (int32_t i = 0; i < dw; ++i) {
      const uint32_t a = r0[x0[i]], b = r0[x1[i]], c = r1[x0[i]], d = r1[x1[i]];
      // Each lane holds a sum of up to 1020, ten bits, so the lower one stays well below bit 16
      // where the upper one starts.
      const uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu);
      const uint32_t ga = ((a >> 8) & 0xFF00FFu) + ((b >> 8) & 0xFF00FFu) +
                          ((c >> 8) & 0xFF00FFu) + ((d >> 8) & 0xFF00FFu);
      // Shifting by 2 pushes the upper lane's remainder into bits 14 and 15; the mask removes it
      // before the two halves are joined. Without it, a sum of 43 in the upper lane would leave 3
      // in those bits.
      dst[i] = ((ga >> 2) & 0xFF00FFu) << 8 | ((rb >> 2) & 0xFF00FFu);
    }
    return;
  }
  for (int32_t i = 0; i < dw; ++i) {
    const uint32_t a = r0[x0[i]], b = r0[x1[i]], c = r1[x0[i]], d = r1[x1[i]];
    const uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu);
    // The middle channel is summed in place at bits 8 to 17, so after the shift its remainder sits
    // in bits 6 and 7 and the mask drops it.
    const uint32_t g = (a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u);
    dst[i] = (dst[i] & 0xFF000000u) | ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0xFF00u);
  }
}

SORM_CLONES
void box4_row8_fast(uint8_t* __restrict dst, int32_t dw, const uint8_t* r0, const uint8_t* r1,
                    const int32_t* __restrict x0, const int32_t* __restrict x1) {
  // With equal columns, which the whole-step plan can give, this comes down to (upper + lower) >>
  // 1.
  for (int32_t i = 0; i < dw; ++i)
    dst[i] = static_cast<uint8_t>((r0[x0[i]] + r0[x1[i]] + r1[x0[i]] + r1[x1[i]]) >> 2);
}

SORM_CLONES
void box4_row_grey8_fast(uint32_t* __restrict dst, int32_t dw, const uint8_t* r0,
                         const uint8_t* r1, const int32_t* __restrict x0,
                         const int32_t* __restrict x1) {
  for (int32_t i = 0; i < dw; ++i) {
    const uint32_t v =
        static_cast<uint32_t>(r0[x0[i]] + r0[x1[i]] + r1[x0[i]] + r1[x1[i]]) >> 2;
    // Reads the destination first to keep its fourth byte, as the reference does.
    dst[i] = (dst[i] & 0xFF000000u) | v * 0x010101u;
  }
}

SORM_CLONES
void box16_row32_fast(uint32_t* __restrict dst, int32_t dw, const uint32_t* const r[4],
                      const int32_t* __restrict xs) {
  for (int32_t i = 0; i < dw; ++i) {
    // Sixteen samples need twelve bits per lane, so rb uses bits 0 to 11 and 16 to 27, and g uses
    // bits 8 to 19. More than 257 samples could carry out of the lower lane.
    uint32_t rb = 0, g = 0;
    for (int ky = 0; ky < 4; ++ky)
      for (int kx = 0; kx < 4; ++kx) {
        const uint32_t p = r[ky][xs[4 * i + kx]];
        rb += p & 0xFF00FFu;
        g += p & 0xFF00u;
      }
    // The masks clear the four remainder bits that the shift moves below the upper lane and below
    // the middle channel. The fourth byte is set to 255, not kept.
    dst[i] = 0xFF000000u | ((rb >> 4) & 0xFF00FFu) | ((g >> 4) & 0xFF00u);
  }
}

SORM_CLONES
void box16_row8_fast(uint8_t* __restrict dst, int32_t dw, const uint8_t* const r[4],
                     const int32_t* __restrict xs) {
  // r holds four row pointers chosen by the caller, and some may be equal. The sum is at most
  // 4080, so the shifted value fits a byte.
  for (int32_t i = 0; i < dw; ++i) {
    uint32_t sum = 0;
    for (int ky = 0; ky < 4; ++ky)
      for (int kx = 0; kx < 4; ++kx) sum += r[ky][xs[4 * i + kx]];
    dst[i] = static_cast<uint8_t>(sum >> 4);
  }
}

namespace {
// Halving each byte first keeps every sum below 256, so the three channels add at once.
inline uint32_t halves_sum(uint32_t p, uint32_t q) {
  // The mask clears the top bit of each byte, where the shift drops the lowest bit of the byte
  // above. It also leaves the fourth byte 0, so callers can OR in the one they keep.
  return ((p >> 1) & 0x7F7F7Fu) + ((q >> 1) & 0x7F7F7Fu);
}
}  // namespace

SORM_CLONES
void upscale2x_row_fast(uint32_t* __restrict dst, const uint32_t* __restrict src) {
  // Stops at 318 because src[j + 1] would otherwise read past the 320 source pixels; the last two
  // columns are written after the loop.
  for (int j = 0; j < 319; ++j) {
    dst[2 * j] = src[j];
    dst[2 * j + 1] = (dst[2 * j + 1] & 0xFF000000u) | halves_sum(src[j], src[j + 1]);
  }
  dst[638] = src[319];
  dst[639] = src[319];
}

// a and b must not overlap dst; the doubler passes the even rows on either side of the odd row
// being written. Equal inputs round down to even: 201 and 201 give 200.
SORM_CLONES
void halves_row_fast(uint32_t* __restrict dst, const uint32_t* a, const uint32_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = (dst[i] & 0xFF000000u) | halves_sum(a[i], b[i]);
}

/*
 * Reduces or rescales the 32-bit frame into a caller's surface, by picking pixel pairs, averaging
 * four samples, taking the nearest pixel or blending bilinearly. The fixed-size functions pass
 * position formulas to pairs or mean, which refuse a frame of another size; the general ones
 * compute their steps from screen_width and screen_height. Source rows are screen_width pixels
 * apart, destination rows pitch bytes apart. The public functions return 1 after drawing and 0
 * when they refuse, in which case nothing has been written.
 */
#include "app/disp_shrink.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "posteffects/posteffects.h"

namespace {
// The position formulas are bounded for one frame size only; with a smaller frame they would read
// past its end.
bool frame_is(int32_t w, int32_t h) { return screen_width == w && screen_height == h; }

uint32_t* dst_row(uint8_t* dst, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(dst + static_cast<int64_t>(pitch) * y);
}

// Rows [0, top) and [top + rows, dh) are bars of dw zero pixels.
void bars(uint8_t* dst, int32_t pitch, int32_t dw, int32_t dh, int32_t top, int32_t rows) {
  // With top 30, rows 180 and dh 240 this clears rows 0 to 29 and 210 to 239.
  for (int32_t y = 0; y < dh; ++y)
    if (y < top || y >= top + rows) std::memset(dst_row(dst, pitch, y), 0, static_cast<size_t>(dw) * 4);
}

// Source position of destination index i when positions advance by 3 and 2 alternately.
int32_t step32(int32_t i) { return 5 * (i >> 1) + ((i & 1) ? 3 : 0); }

// Pairs: destination pixels 2k, 2k+1 of picture row j are source pixels sx(k), sx(k)+1 of
// source row sy(j).
template <typename SX, typename SY>
int pairs(const uint32_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t pitch, int32_t dw,
          int32_t dh, int32_t top, int32_t rows, SX sx, SY sy) {
  if (!src || !dst || pitch < dw * 4 || !frame_is(sw, sh)) return 0;
  bars(dst, pitch, dw, dh, top, rows);
  for (int32_t j = 0; j < rows; ++j) {
    const uint32_t* s = src + static_cast<int64_t>(sy(j)) * sw;
    uint32_t* d = dst_row(dst, pitch, top + j);
    // For 1280 to 320 with sx(k) = 8k, pixels 0 and 1 come from source 0 and 1, pixels 2 and 3
    // from 8 and 9, and the last pair from 1272 and 1273.
    for (int32_t k = 0; k < dw / 2; ++k) {
      d[2 * k] = s[sx(k)];
      d[2 * k + 1] = s[sx(k) + 1];
    }
  }
  return 1;
}

// Averages the four bytes of a pixel separately, the top one included, and rounds down: 255, 255,
// 255 and 254 add up to 1019 and give 254.
uint32_t mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t sum = ((a >> sh) & 255) + ((b >> sh) & 255) + ((c >> sh) & 255) + ((d >> sh) & 255);
    out |= (sum >> 2) << sh;
  }
  return out;
}

// Mean: pixel (i, j) of the picture is the mean of source (x0, y0), (x0 + 1, y0), (x0, y1),
// (x0 + 1, y1) with x0 = sx(i), y0 = sy(j), y1 = y0 + dy.
template <typename SX, typename SY>
int mean(const uint32_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t pitch, int32_t dw,
         int32_t dh, int32_t top, int32_t rows, int32_t dy, SX sx, SY sy) {
  if (!src || !dst || pitch < dw * 4 || !frame_is(sw, sh)) return 0;
  bars(dst, pitch, dw, dh, top, rows);
  for (int32_t j = 0; j < rows; ++j) {
    const uint32_t* r0 = src + static_cast<int64_t>(sy(j)) * sw;
    // The formulas must keep sy(rows - 1) + dy below sh. For 1280x720 to 160x120 that is 712 + 4 =
    // 716.
    const uint32_t* r1 = r0 + static_cast<int64_t>(dy) * sw;
    uint32_t* d = dst_row(dst, pitch, top + j);
    for (int32_t i = 0; i < dw; ++i) {
      const int32_t x = sx(i);
      d[i] = mean4(r0[x], r0[x + 1], r1[x], r1[x + 1]);
    }
  }
  return 1;
}

// Nearest neighbour of the frame rows y0.. into a pw x ph block at (left, top) of dst.
void nearest(const uint32_t* src, uint8_t* dst, int32_t pitch, int32_t left, int32_t top,
             int32_t pw, int32_t ph, int32_t y0, int32_t src_rows) {
  const int64_t W = screen_width;
  // Steps have 8 fraction bits and are rounded down: 1920 to 640 gives 768, exactly 3 pixels. For
  // 1366 to 1024 the step is 341 instead of 341.5, so the last column reads source 1362. pw and ph
  // must be positive, as they are divisors.
  const int64_t xstep = W * 256 / pw, ystep = static_cast<int64_t>(src_rows) * 256 / ph;
  for (int32_t j = 0; j < ph; ++j) {
    // The clamp keeps the row inside the frame whatever start row and row count are passed.
    const int64_t y = std::min<int64_t>(y0 + ((j * ystep) >> 8), screen_height - 1);
    const uint32_t* s = src + y * W;
    uint32_t* d = dst_row(dst, pitch, top + j) + left;
    for (int32_t i = 0; i < pw; ++i) d[i] = s[std::min<int64_t>((i * xstep) >> 8, W - 1)];
  }
}

// A positive frame size keeps the aspect divisions and the clamps to size - 1 valid.
bool frame_ok(const uint32_t* src, uint8_t* dst) {
  return src && dst && screen_width > 0 && screen_height > 0;
}
}  // namespace

// A 16:9 frame 320 wide needs 180 rows, which leaves bars of 30 rows above and below.
int disp_shrink_1280x720_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 1280, 720, d, p, 320, 240, 30, 180, [](int32_t k) { return 8 * k; },
               [](int32_t j) { return 4 * j; });
}
int disp_shrink_1920x1080_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 1920, 1080, d, p, 320, 240, 30, 180, [](int32_t k) { return 12 * k; },
               [](int32_t j) { return 6 * j; });
}
// The shapes match here, so there are no bars; the last row read is 478.
int disp_shrink_640x480_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 640, 480, d, p, 320, 240, 0, 240, [](int32_t k) { return 4 * k; },
               [](int32_t j) { return 2 * j; });
}
int disp_shrink_800x600_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  // Columns shrink by a whole 5 per pair, but 600 rows to 240 is a ratio of 2.5, so rows go 0, 3,
  // 5, 8 and end at 598.
  return pairs(s, 800, 600, d, p, 320, 240, 0, 240, [](int32_t k) { return 5 * k; }, step32);
}
// Samples four pixels of each 4x4 block: columns 4i and 4i + 1 in rows 4j and 4j + 2.
int disp_shrink_1280x720_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1280, 720, d, p, 320, 240, 30, 180, 2, [](int32_t i) { return 4 * i; },
              [](int32_t j) { return 4 * j; });
}
int disp_shrink_1920x1080_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1920, 1080, d, p, 320, 240, 30, 180, 3, [](int32_t i) { return 6 * i; },
              [](int32_t j) { return 6 * j; });
}
// At 160 wide the picture has 90 rows, so the bars are 15 rows each.
int disp_shrink_1280x720_to_160x120_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1280, 720, d, p, 160, 120, 15, 90, 4, [](int32_t i) { return 8 * i; },
              [](int32_t j) { return 8 * j; });
}
int disp_shrink_1920x1080_to_160x120_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1920, 1080, d, p, 160, 120, 15, 90, 6, [](int32_t i) { return 12 * i; },
              [](int32_t j) { return 12 * j; });
}
int disp_shrink_640x480_to_160x120_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 640, 480, d, p, 160, 120, 0, 120, 2, [](int32_t i) { return 4 * i; },
              [](int32_t j) { return 4 * j; });
}
// From each 5x5 block this takes columns 0 and 1 of rows 0 and 2.
int disp_shrink_800x600_to_160x120_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 800, 600, d, p, 160, 120, 0, 120, 2, [](int32_t i) { return 5 * i; },
              [](int32_t j) { return 5 * j; });
}
// The four samples are the entire 2x2 block here, so no source pixel is skipped.
int disp_shrink_1280x720_to_640x480_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1280, 720, d, p, 640, 480, 60, 360, 1, [](int32_t i) { return 2 * i; },
              [](int32_t j) { return 2 * j; });
}
int disp_shrink_1920x1080_to_640x480_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1920, 1080, d, p, 640, 480, 60, 360, 1, [](int32_t i) { return 3 * i; },
              [](int32_t j) { return 3 * j; });
}
int disp_shrink_640x480_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 640, 480, d, p, 320, 240, 0, 240, 1, [](int32_t i) { return 2 * i; },
              [](int32_t j) { return 2 * j; });
}
// step32 on both axes gives starts 0, 3, 5, 8, so every fifth column and row (2, 7 and so on) is
// skipped. The last sample uses columns 798 and 799 and rows 598 and 599.
int disp_shrink_800x600_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 800, 600, d, p, 320, 240, 0, 240, 1, step32, step32);
}

int disp_scale_to_640x480(const uint32_t* src, uint8_t* dst, int32_t pitch) {
  if (!frame_ok(src, dst) || pitch < 640 * 4) return 0;
  // Fills the full 640x480 whatever the frame's shape, so the aspect is not kept.
  nearest(src, dst, pitch, 0, 0, 640, 480, 0, screen_height);
  return 1;
}

int disp_scale_window(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t y0,
                      int32_t y1, int32_t pitch) {
  if (!frame_ok(src, dst) || dw <= 0 || dh <= 0 || pitch < dw * 4) return 0;
  y0 = std::clamp(y0, 0, screen_height - 1);
  // y1 is inclusive and cannot fall below y0, so at least one row remains: y0 = 500 and y1 = 100
  // on a 720-row frame show row 500 alone.
  y1 = std::clamp(y1, y0, screen_height - 1);
  nearest(src, dst, pitch, 0, 0, dw, dh, y0, y1 - y0 + 1);
  return 1;
}

int disp_fit(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t pitch) {
  if (!frame_ok(src, dst) || dw <= 0 || dh <= 0 || pitch < dw * 4) return 0;
  const float aspect = static_cast<float>(screen_width) / static_cast<float>(screen_height);
  // Height of the picture at full surface width. 1920x1080 into 640x480 gives 360 rows and bars of
  // 60; 800x600 into 320x180 would need about 240, so the height limits it and the width becomes
  // 240.
  const int32_t h = static_cast<int32_t>(static_cast<float>(dw) / aspect);
  if (h >= dh) {
    const int32_t pw = std::min<int64_t>(dw, static_cast<int64_t>(dh) * screen_width / screen_height);
    // A very narrow frame can round to no columns, which nearest would divide by.
    if (pw <= 0) return 0;
    nearest(src, dst, pitch, (dw - pw) >> 1, 0, pw, dh, 0, screen_height);
  } else {
    if (h <= 0) return 0;
    const int32_t b = (dh - h) >> 1;
    bars(dst, pitch, dw, dh, b, h);
    nearest(src, dst, pitch, 0, b, dw, h, 0, screen_height);
  }
  return 1;
}

int disp_fit_1024x768(const uint32_t* src, uint8_t* dst, int32_t pitch) {
  if (!frame_ok(src, dst) || pitch < 4096) return 0;
  const float aspect = static_cast<float>(screen_width) / static_cast<float>(screen_height);
  // The width stays 1024, so a frame taller than 4:3 is squeezed into 768 rows. 1920x1080 gives
  // 576 rows and bars of 96.
  const int32_t ph = std::min<int32_t>(768, static_cast<int32_t>(1024.0f / aspect));
  if (ph <= 0) return 0;
  const int32_t b = (768 - ph) >> 1;
  bars(dst, pitch, 1024, 768, b, ph);
  nearest(src, dst, pitch, 0, b, 1024, ph, 0, screen_height);
  return 1;
}

int disp_fit_4x3(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t pitch) {
  if (!frame_ok(src, dst) || dw <= 0 || dh <= 0 || pitch < static_cast<int64_t>(dw) * 4) return 0;
  // The height follows from dw and a fixed 4:3 shape, not from the frame's own aspect. A 640x400
  // surface would want about 480 rows and is capped at 400.
  const int32_t ph =
      std::min<int32_t>(dh, static_cast<int32_t>(static_cast<float>(dw) / 1.3333334f));
  if (ph <= 0) return 0;
  // Frame rows are screen_width apart whatever the surface; every sample is clamped into it.
  nearest(src, dst, pitch, 0, 0, dw, ph, 0, screen_height);
  return 1;
}

int disp_scale_bilinear_1024x768(const uint32_t* src, uint8_t* dst, int32_t pitch, int32_t dw,
                                 int32_t dh) {
  if (!frame_ok(src, dst) || dw <= 0 || dh <= 0) return 0;
  if (pe_bilinear_weights[0][0] != 255) return 0;  // weights not built yet
  // cols must not exceed the 1024 entries of the column arrays below. Steps are always those of a
  // 1024x768 picture, so a smaller dw or dh crops it: dw = 800 shows its left 800 columns.
  const int32_t cols = std::min(dw, 1024), rows = std::min(dh, 767);
  if (pitch < static_cast<int64_t>(cols) * 4) return 0;
  const int64_t W = screen_width, H = screen_height;
  const int64_t xstep = W * 256 / 1024, ystep = H * 256 / 768;
  // Per column: left sample, right sample (the last column pairs with itself), x fraction.
  int32_t xl[1024], xr[1024];
  uint8_t xf[1024];
  for (int32_t i = 0; i < cols; ++i) {
    // For a 1920-wide frame xstep is 480. Column 3 is at 1440, which is source pixel 5 with 160
    // left over, so it blends pixels 5 and 6 with fraction 10 of 16.
    const int64_t fx = i * xstep;
    const int64_t x = std::min<int64_t>(fx >> 8, W - 1);
    xl[i] = static_cast<int32_t>(x);
    xr[i] = static_cast<int32_t>(std::min<int64_t>(x + 1, W - 1));
    xf[i] = static_cast<uint8_t>((fx >> 4) & 15);
  }
  // One table per corner: upper left, upper right, lower left, lower right.
  const uint8_t* w00 = pe_bilinear_weights[0];
  const uint8_t* w01 = pe_bilinear_weights[1];
  const uint8_t* w10 = pe_bilinear_weights[2];
  const uint8_t* w11 = pe_bilinear_weights[3];
  for (int32_t j = 0; j < rows; ++j) {
    const int64_t fy = j * ystep;
    const int64_t y = std::min<int64_t>(fy >> 8, H - 1);
    const uint32_t* r0 = src + y * W;
    // The last frame row pairs with itself, as the last column does, so nothing below the frame is
    // read.
    const uint32_t* r1 = src + std::min<int64_t>(y + 1, H - 1) * W;
    // The row fraction fills the upper four bits of the table index and the column fraction the
    // lower four: 5 and 10 give 90.
    const int32_t yk = static_cast<int32_t>((fy >> 4) & 15) << 4;
    uint32_t* d = dst_row(dst, pitch, j);
    for (int32_t i = 0; i < cols; ++i) {
      const int32_t k = yk | xf[i];
      const uint32_t a = r0[xl[i]], b = r0[xr[i]], c = r1[xl[i]], e = r1[xr[i]];
      const uint32_t wa = w00[k], wb = w01[k], wc = w10[k], we = w11[k];
      // The weights add up to at most 255, so blue and red share one word without carrying.
      const uint32_t rb = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb + (c & 0xFF00FFu) * wc +
                           (e & 0xFF00FFu) * we) >> 8;
      const uint32_t g =
          ((a & 0xFF00u) * wa + (b & 0xFF00u) * wb + (c & 0xFF00u) * wc + (e & 0xFF00u) * we) >> 8;
      // The destination's top byte is kept, and the masks drop fraction bits that the shift moved
      // into neighbouring channels.
      d[i] = (d[i] & 0xFF000000u) | (rb & 0xFF00FFu) | (g & 0xFF00u);
    }
  }
  return 1;
}

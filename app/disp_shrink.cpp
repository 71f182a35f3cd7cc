#include "app/disp_shrink.h"

#include <algorithm>
#include <cstring>

#include "app/mem.h"

namespace {
bool frame_is(int32_t w, int32_t h) { return screen_width == w && screen_height == h; }

uint32_t* dst_row(uint8_t* dst, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(dst + static_cast<int64_t>(pitch) * y);
}

// Rows [0, top) and [top + rows, dh) are bars of dw zero pixels.
void bars(uint8_t* dst, int32_t pitch, int32_t dw, int32_t dh, int32_t top, int32_t rows) {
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
    for (int32_t k = 0; k < dw / 2; ++k) {
      d[2 * k] = s[sx(k)];
      d[2 * k + 1] = s[sx(k) + 1];
    }
  }
  return 1;
}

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
  const int64_t xstep = W * 256 / pw, ystep = static_cast<int64_t>(src_rows) * 256 / ph;
  for (int32_t j = 0; j < ph; ++j) {
    const int64_t y = std::min<int64_t>(y0 + ((j * ystep) >> 8), screen_height - 1);
    const uint32_t* s = src + y * W;
    uint32_t* d = dst_row(dst, pitch, top + j) + left;
    for (int32_t i = 0; i < pw; ++i) d[i] = s[std::min<int64_t>((i * xstep) >> 8, W - 1)];
  }
}

bool frame_ok(const uint32_t* src, uint8_t* dst) {
  return src && dst && screen_width > 0 && screen_height > 0;
}
}  // namespace

int disp_shrink_1280x720_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 1280, 720, d, p, 320, 240, 30, 180, [](int32_t k) { return 8 * k; },
               [](int32_t j) { return 4 * j; });
}
int disp_shrink_1920x1080_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 1920, 1080, d, p, 320, 240, 30, 180, [](int32_t k) { return 12 * k; },
               [](int32_t j) { return 6 * j; });
}
int disp_shrink_640x480_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 640, 480, d, p, 320, 240, 0, 240, [](int32_t k) { return 4 * k; },
               [](int32_t j) { return 2 * j; });
}
int disp_shrink_800x600_to_320x240(const uint32_t* s, uint8_t* d, int32_t p) {
  return pairs(s, 800, 600, d, p, 320, 240, 0, 240, [](int32_t k) { return 5 * k; }, step32);
}
int disp_shrink_1280x720_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1280, 720, d, p, 320, 240, 30, 180, 2, [](int32_t i) { return 4 * i; },
              [](int32_t j) { return 4 * j; });
}
int disp_shrink_1920x1080_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 1920, 1080, d, p, 320, 240, 30, 180, 3, [](int32_t i) { return 6 * i; },
              [](int32_t j) { return 6 * j; });
}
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
int disp_shrink_800x600_to_160x120_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 800, 600, d, p, 160, 120, 0, 120, 2, [](int32_t i) { return 5 * i; },
              [](int32_t j) { return 5 * j; });
}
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
int disp_shrink_800x600_to_320x240_mean(const uint32_t* s, uint8_t* d, int32_t p) {
  return mean(s, 800, 600, d, p, 320, 240, 0, 240, 1, step32, step32);
}

int disp_scale_to_640x480(const uint32_t* src, uint8_t* dst, int32_t pitch) {
  if (!frame_ok(src, dst) || pitch < 640 * 4) return 0;
  nearest(src, dst, pitch, 0, 0, 640, 480, 0, screen_height);
  return 1;
}

int disp_scale_window(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t y0,
                      int32_t y1, int32_t pitch) {
  if (!frame_ok(src, dst) || dw <= 0 || dh <= 0 || pitch < dw * 4) return 0;
  y0 = std::clamp(y0, 0, screen_height - 1);
  y1 = std::clamp(y1, y0, screen_height - 1);
  nearest(src, dst, pitch, 0, 0, dw, dh, y0, y1 - y0 + 1);
  return 1;
}

int disp_fit(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t pitch) {
  if (!frame_ok(src, dst) || dw <= 0 || dh <= 0 || pitch < dw * 4) return 0;
  const float aspect = static_cast<float>(screen_width) / static_cast<float>(screen_height);
  const int32_t h = static_cast<int32_t>(static_cast<float>(dw) / aspect);
  if (h >= dh) {
    const int32_t pw = std::min<int64_t>(dw, static_cast<int64_t>(dh) * screen_width / screen_height);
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
  const int32_t ph = std::min<int32_t>(768, static_cast<int32_t>(1024.0f / aspect));
  if (ph <= 0) return 0;
  const int32_t b = (768 - ph) >> 1;
  bars(dst, pitch, 1024, 768, b, ph);
  nearest(src, dst, pitch, 0, b, 1024, ph, 0, screen_height);
  return 1;
}

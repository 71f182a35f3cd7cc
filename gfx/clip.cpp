#include "gfx/clip.h"

#include "core/mem.h"

namespace {
constexpr int kTop = 1, kBottom = 2, kRight = 4, kLeft = 8;

int region(int32_t x, int32_t y, int32_t w, int32_t h) {
  int c = 0;
  if (y < 0) c |= kTop;
  if (y >= h) c |= kBottom;
  if (x >= w) c |= kRight;
  if (x < 0) c |= kLeft;
  return c;
}

// Truncation towards zero, then into 0..last; done in float first so no conversion overflows.
int32_t clamp_cut(float t, int32_t last) {
  if (!(t > 0.0f)) return 0;  // NaN and negatives
  if (t >= static_cast<float>(last)) return last;
  return static_cast<int32_t>(t);
}

// One cut per bit of `code` (taken before any cut), in the order right, left, top, bottom.
void cut(int32_t& x, int32_t& y, int code, float dx, float dy, int32_t w, int32_t h) {
  if (code & kRight) {
    float t = static_cast<float>(static_cast<int64_t>(w) - 1 - x) / dx * dy + static_cast<float>(y);
    x = w - 1;
    y = clamp_cut(t, h - 1);
  }
  if (code & kLeft) {
    float t = static_cast<float>(-static_cast<int64_t>(x)) / dx * dy + static_cast<float>(y);
    x = 0;
    y = clamp_cut(t, h - 1);
  }
  if (code & kTop) {
    float t = static_cast<float>(-static_cast<int64_t>(y)) / dy * dx + static_cast<float>(x);
    y = 0;
    x = clamp_cut(t, w - 1);
  }
  if (code & kBottom) {
    float t = static_cast<float>(static_cast<int64_t>(h) - 1 - y) / dy * dx + static_cast<float>(x);
    y = h - 1;
    x = clamp_cut(t, w - 1);
  }
}
}  // namespace

thread_local gfx_rows gfx_row_clip{0, 1 << 30};

int32_t gfx_clip_line(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  const int32_t w = screen_width, h = screen_height;
  if (w < 1 || h < 1) return -1;
  // The slope of the segment as passed in serves every cut of both ends.
  const float dx = static_cast<float>(static_cast<int64_t>(x1) - x0);
  const float dy = static_cast<float>(static_cast<int64_t>(y1) - y0);
  int c0 = region(x0, y0, w, h);
  int c1 = region(x1, y1, w, h);
  if ((c0 | c1) == 0) return 0;
  if (c0 & c1) return -1;
  if (c0) cut(x0, y0, c0, dx, dy, w, h);
  c0 = region(x0, y0, w, h);
  c1 = region(x1, y1, w, h);
  if ((c0 | c1) == 0) return 0;
  cut(x1, y1, c1, dx, dy, w, h);
  return 0;
}

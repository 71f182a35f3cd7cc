// The choice between copy, letterbox, scan-line window and crop, shared by the reference and
// the fast fill so both take exactly the same road.
#pragma once
#include <algorithm>
#include <cstdint>

#include "app/disp_output.h"

template <typename Copy, typename Scale>
int disp_output_fill_with(uint8_t* bits, int32_t pitch, const uint32_t* frame,
                          const disp_output_params& p, Copy copy, Scale scale) {
  const int32_t W = p.frame_w, H = p.frame_h, ow = p.surf_w, oh = p.surf_h;
  if (!bits || !frame || W <= 0 || H <= 0 || ow <= 0 || oh <= 0) return 0;
  if (pitch < ow * 4 || (pitch & 3)) return 0;
  // Rows outside the frame are never read: the window is clamped to it.
  const int32_t s = std::clamp(p.scan_first, 0, H - 1);
  const int32_t e = std::clamp(p.scan_last, 0, H - 1);
  const int32_t dst_stride = pitch / 4;
  uint32_t* dst = reinterpret_cast<uint32_t*>(bits);

  if (ow == W && oh == H && s == 0 && e == H - 1) {
    copy(bits, pitch, frame, W, W, H);
    return 1;
  }
  if (p.nostretch) {
    const int32_t t = static_cast<int32_t>(static_cast<int64_t>(H) * ow / W);
    const int32_t m = t < oh ? (oh - t) >> 1 : 0;
    const int32_t rows = e >= s ? e - s + 1 : H;
    const int32_t first = e >= s ? s : 0;
    scale(dst + static_cast<int64_t>(m) * dst_stride, ow, oh - 2 * m,
          frame + static_cast<int64_t>(first) * W, W, rows, W, dst_stride);
    return 2;
  }
  if ((s != 0 || e != H - 1) && e >= s) {
    scale(dst, ow, oh, frame + static_cast<int64_t>(s) * W, W, e - s + 1, W, dst_stride);
    return 3;
  }
  int32_t x0 = 0, sw = W;
  if (p.keep_aspect) {
    // A crop below 0 (output wider than the frame's aspect) would start left of the frame;
    // one that leaves no column would read nothing sensible: keep it inside.
    x0 = std::clamp(p.crop_x0, 0, (W - 1) / 2);
    sw = W - 2 * x0;
  }
  scale(dst, ow, oh, frame + x0, sw, H, W, dst_stride);
  return 4;
}

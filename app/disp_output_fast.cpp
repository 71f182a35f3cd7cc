// Fast output fill: whole rows by memcpy (one block when the surface rows are contiguous, in
// bands over the idle render workers), which uses the library's widest stores and streams past
// the cache for large frames.
#include <cstring>

#include "app/disp_output.h"
#include "app/disp_output_plan.h"
#include "core/bands.h"
#include "gfx/scale.h"

void disp_copy_block(uint8_t* dst, int32_t pitch, const uint32_t* src, int32_t src_w,
                     int32_t width, int32_t rows) {
  if (!dst || !src || width <= 0 || rows <= 0) return;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  if (width == src_w && static_cast<int64_t>(pitch) == static_cast<int64_t>(row_bytes)) {
    bands_copy_pixels(reinterpret_cast<uint32_t*>(dst), src, int64_t{width} * rows);
    return;
  }
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(dst + static_cast<int64_t>(y) * pitch, src + static_cast<int64_t>(y) * src_w,
                row_bytes);
}

int disp_output_fill(uint8_t* bits, int32_t pitch, const uint32_t* frame,
                     const disp_output_params& p) {
  return disp_output_fill_with(bits, pitch, frame, p, disp_copy_block, gfx_scale_bilinear);
}

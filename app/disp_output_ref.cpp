// Plain per-pixel output fill: the yardstick the fast fill must match bit for bit.
#include "app/disp_output.h"
#include "app/disp_output_plan.h"
#include "gfx/scale.h"

// Has the same guards as disp_copy_block, so both leave dst untouched for the same arguments.
void disp_copy_block_ref(uint8_t* dst, int32_t pitch, const uint32_t* src, int32_t src_w,
                         int32_t width, int32_t rows) {
  if (!dst || !src || width <= 0 || rows <= 0) return;
  for (int32_t y = 0; y < rows; ++y) {
    // pitch counts bytes and src_w counts pixels, hence the offset before the cast here and after
    // it for the source.
    uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<int64_t>(y) * pitch);
    const uint32_t* s = src + static_cast<int64_t>(y) * src_w;
    for (int32_t x = 0; x < width; ++x) d[x] = s[x];
  }
}

int disp_output_fill_ref(uint8_t* bits, int32_t pitch, const uint32_t* frame,
                         const disp_output_params& p) {
  // Sharing the plan leaves the copy and scale kernels as the only possible source of a
  // difference.
  return disp_output_fill_with(bits, pitch, frame, p, disp_copy_block_ref,
                               gfx_scale_bilinear_ref);
}

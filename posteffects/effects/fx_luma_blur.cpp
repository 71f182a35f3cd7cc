// LUMA BLUR: radius by the pixel's luma (types 0, 1) or by each channel's value (2, 3); types
// 0 and 2 blur the dark pixels, 1 and 3 the bright ones.
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/luma_blur.h"

void pe_luma_blur_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t r = pe_mod_value(b, stage, &b->luma_blur_size, b->luma_blur_size_gen, 0, 255);
  if (r == 0) return;
  const int32_t direction = b->luma_blur_type & 1;
  if (b->luma_blur_type < 2) pe_luma_blur_kernel(ctx->frame, stage, direction, r);
  else pe_luma_blur_rgb_kernel(ctx->frame, stage, direction, r);
}

bool pe_luma_blur_active(const pe_settings* b) { return b->luma_blur && (b->luma_blur_size || b->luma_blur_size_gen); }

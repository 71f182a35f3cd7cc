// LUMA PIXEL: every pixel (or channel) takes the corner of an aligned block whose size follows
// its own brightness.
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/pixelate.h"

void pe_luma_pixel_process(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t a = pe_mod_value(b, stage, &b->luma_pixel_size, b->luma_pixel_size_gen, 0, 255);
  if (a < 1) return;
  const int32_t type = b->luma_pixel_type;
  if (type < 2)
    pe_luma_pixel_luma(ctx->frame, stage, type, a > 255 ? 255 : a);
  else if (type < 4)
    pe_luma_pixel_rgb(ctx->frame, stage, type - 2, a > 255 ? 255 : a);
}

bool pe_luma_pixel_active(const pe_settings* b) {
  return b->luma_pixel != 0 && (b->luma_pixel_size != 0 || b->luma_pixel_size_gen != 0);
}

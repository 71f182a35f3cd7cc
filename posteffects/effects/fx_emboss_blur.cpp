// EMBOSS BLUR: every colour byte averaged over a ring whose radius follows its local gradient.
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/relief.h"

void pe_emboss_blur_process(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t s = pe_mod_value(b, stage, &b->emboss_blur_size, b->emboss_blur_size_gen, 0, 255);
  if (s < 1) return;
  pe_emboss_blur_kernel(ctx->frame, stage, s > 255 ? 255 : s);
}

bool pe_emboss_blur_active(const pe_settings* b) {
  return b->emboss_blur != 0 && (b->emboss_blur_size != 0 || b->emboss_blur_size_gen != 0);
}

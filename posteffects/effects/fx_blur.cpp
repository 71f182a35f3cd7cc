// BLUR: one of six fixed kernels through the work frame, borders mirrored.
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/blur_fixed.h"

void pe_blur_process(source_ctx* ctx) { pe_blur_kernel(ctx->frame, pe_stage(ctx), pe_block(ctx)->blur_size); }

bool pe_blur_active(const pe_settings* b) { return b->blur != 0; }

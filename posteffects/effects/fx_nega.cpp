// NEGA: B, G and R of every pixel inverted, the fourth byte kept.
#include "posteffects/effects/pe_fx.h"
#include "gfx/pe_kernels.h"

void pe_nega_process(source_ctx* ctx) {
  if (ctx->frame && *ctx->frame) pe_negate(*ctx->frame);
}

bool pe_nega_active(const pe_settings* b) { return b->nega != 0; }

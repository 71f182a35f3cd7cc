// CRT: a colour-mask pattern per pixel run, row or column, in place.
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/retro.h"

void pe_crt_process(source_ctx* ctx) {
  if (ctx->frame && *ctx->frame) pe_crt(*ctx->frame, pe_block(ctx)->crt_type);
}

bool pe_crt_active(const pe_settings* b) { return b->crt != 0; }

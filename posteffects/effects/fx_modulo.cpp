// MODULO: every colour byte becomes a position value modulo itself.
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/modulo.h"

void pe_modulo_process(source_ctx* ctx) {
  if (ctx->frame && *ctx->frame) pe_modulo_kernel(*ctx->frame, pe_block(ctx)->modulo_type);
}

bool pe_modulo_active(const pe_settings* b) { return b->modulo != 0 && pe_fits_modulo; }

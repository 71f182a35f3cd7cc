// MOSAIC: square blocks, horizontal runs or vertical runs of one colour.
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/kernels/mosaic.h"

void pe_mosaic_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  if (!ctx->frame || !*ctx->frame) return;
  const int32_t s = pe_mod_value(b, pe_stage(ctx), &b->mosaic_size, b->mosaic_size_gen, 0, 255);
  if (s > 0) pe_mosaic_kernel(ctx->frame, b->mosaic_type, s);
}

bool pe_mosaic_active(const pe_settings* b) { return b->mosaic && (b->mosaic_size_gen || b->mosaic_size); }

// PIXEL SORT: every row sorted by pixel value, or all its bytes sorted after the luma went into
// the fourth bytes.
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/block_swap.h"

void pe_pixel_sort_process(source_ctx* ctx) {
  if (ctx->frame && *ctx->frame) pe_pixel_sort(*ctx->frame, pe_block(ctx)->pixel_sort_type);
}

bool pe_pixel_sort_active(const pe_settings* b) { return b->pixel_sort != 0; }

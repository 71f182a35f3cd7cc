// FLIP: left-right and/or top-bottom, each with its combo transition.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"

void pe_flip_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  const int32_t w = screen_width, h = screen_height;
  pe_delux_keep(ctx, b->delux_flip_hor);
  if (b->flip_hor) pe_flip_rows(*ctx->frame, w, h);
  pe_delux_blend(ctx, b->delux_flip_hor);
  pe_delux_keep(ctx, b->delux_flip_ver);
  if (b->flip_ver) pe_flip_vertical(*ctx->frame, w, h);
  pe_delux_blend(ctx, b->delux_flip_ver);
}

bool pe_flip_active(const pe_settings* b) { return b->flip_hor || b->flip_ver; }

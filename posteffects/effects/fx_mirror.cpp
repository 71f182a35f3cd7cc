// MIRROR: right half from the mirrored left half and/or bottom half from the top half.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"

void pe_mirror_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  const int32_t w = screen_width, h = screen_height;
  pe_delux_keep(ctx, b->delux_mirror_hor);
  if (b->mirror_hor) pe_mirror_right(*ctx->frame, w, h);
  pe_delux_blend(ctx, b->delux_mirror_hor);
  pe_delux_keep(ctx, b->delux_mirror_ver);
  if (b->mirror_ver) pe_mirror_bottom(*ctx->frame, w, h);
  pe_delux_blend(ctx, b->delux_mirror_ver);
}

bool pe_mirror_active(const pe_settings* b) { return b->mirror_hor || b->mirror_ver; }

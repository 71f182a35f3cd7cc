// FLIP: left-right and/or top-bottom, each with its combo transition.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"

void pe_flip_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  pe_switch_pass(ctx, b->flip_hor, b->delux_flip_hor, pe_flip_rows);
  pe_switch_pass(ctx, b->flip_ver, b->delux_flip_ver, pe_flip_vertical);
}

bool pe_flip_active(const pe_settings* b) { return b->flip_hor || b->flip_ver; }

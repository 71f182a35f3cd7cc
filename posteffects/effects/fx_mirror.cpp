// MIRROR: right half from the mirrored left half and/or bottom half from the top half.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"

void pe_mirror_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  pe_switch_pass(ctx, b->mirror_hor, b->delux_mirror_hor, pe_mirror_right);
  pe_switch_pass(ctx, b->mirror_ver, b->delux_mirror_ver, pe_mirror_bottom);
}

bool pe_mirror_active(const pe_settings* b) { return b->mirror_hor || b->mirror_ver; }

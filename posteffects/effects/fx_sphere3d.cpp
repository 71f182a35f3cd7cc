// 3D SPHERE: the picture pushed out from the centre by its brightness.
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/sphere.h"

void pe_sphere3d_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t s = pe_mod_value(b, stage, &b->sphere3d_size, b->sphere3d_size_gen, 0, 255);
  if (s <= 0) return;
  pe_3dsphere_kernel(ctx->frame, stage, s, b->sphere3d_type);
}

// Without its tables (a failed allocation) the effect cannot run.
bool pe_sphere3d_active(const pe_settings* b) {
  return b->sphere3d && (b->sphere3d_size || b->sphere3d_size_gen) && pe_sphere_tables_ready();
}

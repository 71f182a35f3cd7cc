// POSTERIZE: B, G and R rounded down to multiples of the level.
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/pe_colour.h"

void pe_posterize_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t L = pe_mod_value(b, pe_stage(ctx), &b->posterize_level, b->posterize_level_gen, 0, 255);
  if (L > 0) pe_posterize(f, L, -1);
}

bool pe_posterize_active(const pe_settings* b) {
  return b->posterize != 0 && (b->posterize_level != 0 || b->posterize_level_gen != 0);
}

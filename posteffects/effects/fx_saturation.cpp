// SATURATION: 0 grey, 64 unchanged, 127 about twice the colour.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

// Changes the frame in place at the modulated level, and skips the kernel at the neutral 64.
void pe_saturation_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t L = pe_mod_value(b, pe_stage(ctx), &b->saturation_level, b->saturation_level_gen, 0, 127);
  if (L != 64) mix_saturation(f, L);
}

bool pe_saturation_active(const pe_settings* b) {
  // With a generator set, a stored 64 still counts as active, since modulation may move it.
  return b->saturation != 0 && (b->saturation_level != 64 || b->saturation_level_gen != 0);
}

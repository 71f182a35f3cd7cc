// COUNTOUR: iso-lines at equally spaced brightness levels, on B + G + R or per channel; the
// line picture replaces the frame or is added to or subtracted from it.
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/relief.h"

void pe_countour_process(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  int32_t s = pe_mod_value(b, stage, &b->countour_step, b->countour_step_gen, 16, 255);
  s = s < 1 ? 1 : s > 255 ? 255 : s;  // the level loops advance by the step
  const int32_t type = b->countour_type;
  if (type > 5) return;
  if (type < 3)
    pe_countour_luma_kernel(ctx->frame, stage, s, type);
  else
    pe_countour_rgb_kernel(ctx->frame, stage, s, type - 3);
}

bool pe_countour_active(const pe_settings* b) {
  return b->countour != 0 && (b->countour_step != 0 || b->countour_step_gen != 0);
}

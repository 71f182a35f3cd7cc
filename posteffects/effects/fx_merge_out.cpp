// MERGE OUT: FEEDBACK OUT over the merge memory.
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_blend.h"
#include "posteffects/effects/pe_fx.h"

void pe_merge_out_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t s = pe_stage(ctx);
  if (!pe_fx_frame(ctx) || !b || s > 3 || !pe_merge_buf[s]) return;
  const int32_t L = pe_mod_value(b, s, &b->merge_level, b->merge_level_gen, 0, 255);
  if (L == 0) return;
  pe_blend_frames(s, ctx->frame, &pe_merge_buf[s], &pe_work_frame(s), b->merge_fader, L, b->merge_level_dir);
}

bool pe_merge_out_active(const pe_settings* b) {
  return b->merge != 0 && (b->merge_level != 0 || b->merge_level_gen != 0);
}

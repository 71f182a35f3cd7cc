// FEEDBACK OUT: the feedback memory blended into the frame (up) or the frame into the memory,
// which then becomes the frame (down).
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_blend.h"
#include "posteffects/effects/pe_fx.h"

void pe_memory_out(source_ctx* ctx, uint32_t** memory, int32_t* level, uint8_t gen, uint8_t mode, uint8_t dir) {
  pe_settings* b = pe_block(ctx);
  const int32_t s = pe_stage(ctx);
  if (!pe_fx_frame(ctx) || !b || s > 3 || !memory || !pe_stage_frame(*memory)) return;
  const int32_t L = pe_mod_value(b, s, level, gen, 0, 255);
  if (L != 0) pe_blend_frames(s, ctx->frame, memory, &pe_work_frame(s), mode, L, dir);
}

void pe_feedback_out_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  if (b && pe_stage(ctx) <= 3)
    pe_memory_out(ctx, &pe_feedback_buf[pe_stage(ctx)], &b->feedback_level, b->feedback_level_gen, b->feedback_fader,
                  b->feedback_level_dir);
}

bool pe_feedback_out_active(const pe_settings* b) {
  return b->feedback != 0 && (b->feedback_level != 0 || b->feedback_level_gen != 0);
}

// FEEDBACK OUT: the feedback memory blended into the frame (up) or the frame into the memory,
// which then becomes the frame (down).
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_blend.h"
#include "posteffects/effects/pe_fx.h"

void pe_feedback_out_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t s = pe_stage(ctx);
  if (!pe_fx_frame(ctx) || !b || s > 3 || !pe_feedback_buf[s]) return;
  const int32_t L = pe_mod_value(b, s, &b->feedback_level, b->feedback_level_gen, 0, 255);
  if (L == 0) return;
  pe_blend_frames(s, ctx->frame, &pe_feedback_buf[s], &pe_work_frame(s), b->feedback_fader, L,
                  b->feedback_level_dir);
}

bool pe_feedback_out_active(const pe_settings* b) {
  return b->feedback != 0 && (b->feedback_level != 0 || b->feedback_level_gen != 0);
}

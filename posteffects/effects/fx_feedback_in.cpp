// FEEDBACK IN: the frame is kept in the stage's feedback memory (even at level 0).
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_feedback_in_process(source_ctx* ctx) {
  const int32_t s = pe_stage(ctx);
  if (s <= 3) pe_fx_copy(pe_stage_frame(pe_feedback_buf[s]), pe_fx_frame(ctx));
}

bool pe_feedback_in_active(const pe_settings* b) { return b->feedback != 0; }

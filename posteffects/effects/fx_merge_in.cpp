// MERGE IN: the frame is kept in the stage's merge memory.
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_merge_in_process(source_ctx* ctx) {
  const int32_t s = pe_stage(ctx);
  if (s <= 3) pe_fx_copy(pe_stage_frame(pe_merge_buf[s]), pe_fx_frame(ctx));
}

bool pe_merge_in_active(const pe_settings* b) { return b->merge != 0; }

// MERGE SWAP: the frame and the merge memory change places (one pointer exchange).
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_merge_swap_process(source_ctx* ctx) {
  const int32_t s = pe_stage(ctx);
  if (!pe_fx_frame(ctx) || s > 3 || !pe_stage_frame(pe_merge_buf[s])) return;
  mem_swap_ptr(*ctx->frame, pe_merge_buf[s]);
}

bool pe_merge_swap_active(const pe_settings* b) { return b->merge_swap != 0; }

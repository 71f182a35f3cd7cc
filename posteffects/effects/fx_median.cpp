// MEDIAN: median along rows or columns into the work frame, then exchanged.
#include "core/mem.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/median.h"
#include "gfx/pe_kernels.h"

void pe_median_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t level = pe_mod_value(b, stage, &b->median_level, b->median_level_gen, 0, 127);
  uint32_t*& work = pe_work_frame(stage);
  if (level == 0 || !work) return;
  if (pe_median(work, *ctx->frame, level, b->median_type)) mem_swap_ptr(*ctx->frame, work);
}

bool pe_median_active(const pe_settings* b) { return b->median != 0; }

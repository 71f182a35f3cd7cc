// SHARPEN: the mixer's sharpen kernel into the work frame, then exchanged.
#include "core/mem.h"
#include "mixer/kernels/mix_sharpen.h"
#include "posteffects/effects/pe_fx.h"
#include "gfx/pe_kernels.h"

void pe_sharpen_process(source_ctx* ctx) {
  uint32_t*& work = pe_work_frame(pe_stage(ctx));
  if (!work) return;
  mix_sharpen(work, *ctx->frame);
  mem_swap_ptr(*ctx->frame, work);
}

bool pe_sharpen_active(const pe_settings* b) { return b->sharpen != 0; }

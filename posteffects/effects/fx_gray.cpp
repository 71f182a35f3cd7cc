// GRAY: every pixel's B, G and R become its luma.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_gray_process(source_ctx* ctx) {
  if (uint32_t* f = pe_fx_frame(ctx)) mix_greyscale(f);
}

bool pe_gray_active(const pe_settings* b) { return b->gray != 0; }

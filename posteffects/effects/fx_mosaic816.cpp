// MOSAIC 8/16: fixed 8 x 8 or 16 x 16 blocks, flat, interpolated or smoothed.
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/kernels/mosaic.h"

// Picks one kernel by type: 0 to 2 use 8 x 8 blocks and 3 to 5 use 16 x 16, each group in the
// order flat, interpolated, smoothed; a type outside 0 to 5 leaves the frame as it is.
void pe_mosaic816_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  if (!ctx->frame || !*ctx->frame) return;
  const int32_t stage = pe_stage(ctx);
  switch (b->mosaic816_type) {
    case 0: pe_mosaic_block8(ctx->frame); break;
    case 1: pe_mosaic8_interpol(ctx->frame, stage); break;
    case 2: pe_mosaic8_smooth(ctx->frame, stage); break;
    case 3: pe_mosaic_block16(ctx->frame); break;
    case 4: pe_mosaic16_interpol(ctx->frame, stage); break;
    case 5: pe_mosaic16_smooth(ctx->frame, stage); break;
    default: break;
  }
}

bool pe_mosaic816_active(const pe_settings* b) { return b->mosaic816 != 0; }

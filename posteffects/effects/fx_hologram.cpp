// hologram: the rings of the centred square repeated turned, side margins black. Switched only
// by the editor's toggle; frames taller than wide keep it inactive.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/retro.h"

void pe_hologram_process(source_ctx* ctx) {
  if (ctx->frame && *ctx->frame) pe_hologram(*ctx->frame);
}

bool pe_hologram_active(const pe_settings* b) { return b->hologram != 0 && pe_fits_hologram; }

// ANAGLYPH: brightness painted sideways, blue to the left and red to the right.
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/channel_split.h"

void pe_anaglyph_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  int32_t depth = b->anaglyph_level;
  depth = depth < 0 ? 0 : depth > 320 ? 320 : depth;
  pe_anaglyph_kernel(ctx->frame, pe_stage(ctx), depth);
}

bool pe_anaglyph_active(const pe_settings* b) { return b->anaglyph != 0; }

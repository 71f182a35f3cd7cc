// TILE: opposite border strips cross-faded so that the frame tiles without seams.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/tile_edges.h"

void pe_tile_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  int32_t n = pe_mod_value(b, pe_stage(ctx), &b->tile_size, b->tile_size_gen, 0, 255);
  const int32_t limit = (screen_width < screen_height ? screen_width : screen_height) - 1;
  if (n > limit) n = limit;
  if (n > 0) pe_tile_blend(*ctx->frame, n);
}

bool pe_tile_active(const pe_settings* b) { return b->tile && (b->tile_size || b->tile_size_gen); }

// MERGE OUT: FEEDBACK OUT over the merge memory.
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

// Hands over the address of the merge buffer's pointer, not the pointer itself; the stage is
// checked before it indexes the array.
void pe_merge_out_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  if (b && pe_stage(ctx) <= 3)
    pe_memory_out(ctx, &pe_merge_buf[pe_stage(ctx)], &b->merge_level, b->merge_level_gen, b->merge_fader,
                  b->merge_level_dir);
}

bool pe_merge_out_active(const pe_settings* b) {
  return b->merge != 0 && (b->merge_level != 0 || b->merge_level_gen != 0);
}

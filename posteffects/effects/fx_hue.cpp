// HUE: the hue turned by the level along three sectors of 128 steps.
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/pe_colour.h"

void pe_hue_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t L = pe_mod_value(b, pe_stage(ctx), &b->hue_level, b->hue_level_gen, 0, 383);
  if (L != 0) pe_hue_rotate(f, L, -1);
}

bool pe_hue_active(const pe_settings* b) { return b->hue != 0 && (b->hue_level != 0 || b->hue_level_gen != 0); }

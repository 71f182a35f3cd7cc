// GAUSIAN: running-sum box blurs along rows (type 0), columns (1) or both (2).
#include <algorithm>

#include "core/mem.h"
#include "posteffects/effects/pe_fx.h"
#include "gfx/pe_kernels.h"

void pe_gausian_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  int32_t s = pe_mod_value(b, stage, &b->gausian_size, b->gausian_size_gen, 0, 255);
  // The passes skip a size the frame cannot hold; a small frame gets the largest it can.
  s = std::min(s, std::min(screen_width, screen_height) - 1);
  if (s <= 0) return;
  switch (b->gausian_type) {
    case 0: pe_box_blur_hor(ctx->frame, s, stage); break;
    case 1: pe_box_blur_ver(ctx->frame, s, stage); break;
    default: pe_box_blur_2d(ctx->frame, s, stage); break;
  }
}

bool pe_gausian_active(const pe_settings* b) { return b->gausian && (b->gausian_size || b->gausian_size_gen); }

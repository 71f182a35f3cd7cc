// VERTICAL 3D: the frame as a height field seen from the front, in one of five variants, at
// the modulated size (0: the frame passes untouched).
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/vertical3d.h"

namespace {
using v3d_kernel = void (*)(uint32_t** frame, int32_t stage, int32_t size);
constexpr v3d_kernel kernels[5] = {pe_v3d_line_luma, pe_v3d_line_rgb, pe_v3d_wire_luma, pe_v3d_wire_rgb,
                                   pe_v3d_alfa_luma};
}  // namespace

void pe_vertical3d_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  if (!pe_fx_frame(ctx) || !b) return;
  const int32_t s = pe_stage(ctx);
  const int32_t size = pe_mod_value(b, s, &b->vertical3d_size, b->vertical3d_size_gen, 0, 255);
  if (size == 0 || b->vertical3d_type > 4) return;
  kernels[b->vertical3d_type](ctx->frame, s, size);
}

bool pe_vertical3d_active(const pe_settings* b) {
  return b->vertical3d != 0 && (b->vertical3d_size != 0 || b->vertical3d_size_gen != 0);
}

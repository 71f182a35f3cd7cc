// DITHER: every pixel the high or the low colour by its grey against the stage's threshold
// matrix, rebuilt each frame (per stage, so stages never disturb each other). A delux fade
// blends it in or out against the frame as received.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/dither.h"

namespace {
uint8_t stage_matrix[4][256];
}

void pe_dither_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  const int32_t s = pe_stage(ctx);
  if (!f || !b || s < 0 || s > 3) return;
  uint32_t* work = pe_work_frame(s);
  const uint8_t delux = work ? b->delux_dither : 0;
  if (delux) pe_fx_copy(work, f);
  const int32_t h = pe_mod_value(b, s, &b->dither_level, b->dither_level_gen, 0, 128);
  const int32_t side = pe_dither_matrix(b->dither_type, h, stage_matrix[s]);
  pe_dither_kernel(f, stage_matrix[s], side, pe_fx_colour(b->trash_color, 0), pe_fx_colour(b->trash_color, 1));
  if (delux == 1) mix_blend_frames(f, work, b->delux_percent, -1);
  else if (delux == 2) mix_blend_frames(f, work, 255 - b->delux_percent, -1);
}

bool pe_dither_active(const pe_settings* b) { return b->dither != 0; }

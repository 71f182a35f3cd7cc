// THRESHOLD: every pixel (or every channel) becomes the high or the low colour; during a combo
// fade the result is blended with the frame as it came in.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "gfx/pe_kernels.h"

void pe_threshold_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t stage = pe_stage(ctx);
  const int32_t level = pe_mod_value(b, stage, &b->trashhold_level, b->trashhold_level_gen, 0, 255);
  const uint32_t high = pe_fx_colour(b->trash_color, 0), low = pe_fx_colour(b->trash_color, 1);
  uint32_t* work = pe_work_frame(stage);
  const uint8_t delux = work ? b->delux_trashhold : 0;
  if (delux) pe_fx_copy(work, f);
  if (b->trashhold_mix) mix_threshold_channels(f, level, low, high);
  else mix_threshold_luma(f, level, low, high);
  if (delux == 1) mix_blend_frames(f, work, b->delux_percent, -1);
  else if (delux == 2) mix_blend_frames(f, work, 255 - b->delux_percent, -1);
}

bool pe_threshold_active(const pe_settings* b) { return b->trashhold != 0; }

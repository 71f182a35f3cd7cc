// DIFFERENCE: what got brighter since the stage's previous frame (kept in the stage's shot
// buffer, shared with SCREENSHOT); grey from the blue bytes when GRAY is on in the block. A
// delux fade blends it in or out against the frame as received.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/difference.h"

void pe_difference_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  const int32_t s = pe_stage(ctx);
  if (!f || !b || s < 0 || s > 3 || !pe_stage_frame(pe_shot_buf[s])) return;
  uint32_t* work = pe_work_frame(s);
  const uint8_t delux = work ? b->delux_difference : 0;
  if (delux) pe_fx_copy(work, f);
  if (b->gray) pe_difference_grey_kernel(pe_shot_buf[s], b->difference_type, f);
  else pe_difference_kernel(pe_shot_buf[s], b->difference_type, f);
  if (delux == 1) mix_blend_frames(f, work, b->delux_percent, -1);
  else if (delux == 2) mix_blend_frames(f, work, 255 - b->delux_percent, -1);
}

bool pe_difference_active(const pe_settings* b) { return b->difference != 0; }

// SCREENSHOT: a request keeps the frame (which passes unchanged); while held, the kept
// picture replaces every later frame.
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_screenshot_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  const int32_t s = pe_stage(ctx);
  if (!f || !b || s > 3 || !pe_stage_frame(pe_shot_buf[s])) return;
  if (b->screenshot_take) {
    pe_fx_copy(pe_shot_buf[s], f);
    b->screenshot_held = 1;
    b->screenshot_take = 0;
  } else {
    pe_fx_copy(f, pe_shot_buf[s]);
  }
}

bool pe_screenshot_active(const pe_settings* b) { return b->screenshot_held || b->screenshot_take; }

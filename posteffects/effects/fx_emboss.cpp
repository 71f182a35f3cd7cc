// EMBOSS: the frame's gradients look up the stage's relief table (the curved light picture),
// and the result is blended over, added to or subtracted from the frame.
#include <atomic>

#include "core/log.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/relief.h"

namespace {
std::atomic<bool> missing_logged{false};
}

const uint8_t* pe_emboss_light_plane() {
  const image& l = pe_emboss_light;
  if (l.pixels && l.kind == 1 && l.width == 256 && l.height >= 256) return l.pixels;
  if (!missing_logged.exchange(true)) log_msg(". posteffects: EMBOSS skipped: no 8-bit 256x256 light picture");
  return nullptr;
}

void pe_emboss_process(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  uint8_t* table = pe_emboss_table[stage & 3];
  const uint8_t* light = pe_emboss_light_plane();
  if (!table || !light) return;
  if (b->emboss_level != b->emboss_level_built || b->emboss_x != b->emboss_x_built ||
      b->emboss_y != b->emboss_y_built) {
    b->emboss_level_built = b->emboss_level;
    b->emboss_x_built = b->emboss_x;
    b->emboss_y_built = b->emboss_y;
    pe_emboss_table_build(table, light, b->emboss_x, b->emboss_y, b->emboss_level);
  }
  pe_emboss_kernel(ctx->frame, stage, table, b->emboss_type, b->emboss_level);
}

bool pe_emboss_active(const pe_settings* b) { return b->emboss != 0; }

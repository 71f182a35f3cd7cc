// ROTATE 90: the centred H x H square turned a quarter turn, optionally stretched back over
// the frame.
#include "core/mem.h"
#include "gfx/scale.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"
#include "gfx/pe_kernels.h"

void pe_rotate90_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  const int32_t w = screen_width, h = screen_height;
  if (!pe_rotate90_fits(w, h, b->rotate_90_stretch)) return;
  if (!pe_work_frame(pe_stage(ctx))) return;
  uint32_t* a = pe_work_frame(pe_stage(ctx));
  pe_rotate90(a, *ctx->frame, w, h, b->rotate_90_dir);
  if (!b->rotate_90_stretch) {
    pe_exchange(ctx);
    return;
  }
  // W x W/2 from (20, 20) with the work frame's row length: the last columns run on into the
  // next row's cleared margin.
  gfx_scale_bilinear(*ctx->frame, w, h, a + 20 * static_cast<int64_t>(w) + 20, w, w / 2, w, w);
}

bool pe_rotate90_active(const pe_settings* b) {
  return b->rotate_90 && pe_rotate90_fits(screen_width, screen_height, b->rotate_90_stretch);
}

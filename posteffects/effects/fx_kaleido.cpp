// KALEIDO: a patch of the picture repeated as mirrored triangle tiles.
#include <cstring>

#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/kaleido.h"
#include "gfx/pe_kernels.h"

void pe_kaleido_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t w = screen_width, h = screen_height;
  if (!pe_work_frame(pe_stage(ctx))) return;
  const int32_t top = w < h ? w : h;
  if (top < 32) return;
  int32_t s = pe_mod_value(b, stage, &b->kaleido_size, b->kaleido_size_gen, 32, h);
  s = s < 32 ? 32 : s > top ? top : s;
  pe_exchange(ctx);
  image pic = pe_work_image(stage);
  // What no tile covers shows the input, not what the work frame held.
  std::memcpy(*ctx->frame, pic.pixels, static_cast<size_t>(w) * h * 4);
  auto kernel = b->kaleido_type ? pe_kaleido_v2 : pe_kaleido_v1;
  kernel(*ctx->frame, stage, &pic, s, b->kaleido_pos_x, b->kaleido_pos_y, b->kaleido_rot, nullptr);
}

bool pe_kaleido_active(const pe_settings* b) {
  return b->kaleido && pe_kaleido_fits(screen_width, screen_height);
}

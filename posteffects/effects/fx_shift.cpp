// SHIFT: the frame scrolled with wrap-around; the tick advances the position.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "gfx/pe_kernels.h"

namespace {
// The remainder takes the sign of v, so a negative one gets n added: wrap(-3, 10) is 7. n must be
// above zero.
int32_t wrap(int32_t v, int32_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}
}  // namespace

void pe_shift_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t w = screen_width, h = screen_height;
  if (!pe_work_frame(pe_stage(ctx))) return;
  // The stored position is folded back too, so it stays within the frame however far it had moved.
  b->pos_x = wrap(b->pos_x, w);
  b->pos_y = wrap(b->pos_y, h);
  int32_t x = b->pos_x, y = b->pos_y;
  if (b->pos_gen == 75) pe_mod_pair(b, pe_stage(ctx), &b->pos_x, &b->pos_y, 75, 0, w - 1, 0, h - 1, &x, &y);
  else gen_apply_pair(&x, &y, b->pe_gen_set, b->pos_gen, 0, w - 1, 0, w - 1, 1);
  x = wrap(x, w);
  y = wrap(y, h);
  // Returning before the exchange leaves the unmoved frame in place.
  if (x == 0 && y == 0) return;
  pe_wrap_shift_copy(pe_work_frame(pe_stage(ctx)), *ctx->frame, x, y);
  pe_exchange(ctx);
}

bool pe_shift_active(const pe_settings* b) { return b->pos_x || b->pos_y || b->pos_gen; }

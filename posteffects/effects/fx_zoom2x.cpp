// ZOOM2X: double-size zoom on a point, animated over seven frames each way.
#include "core/input.h"
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"
#include "gfx/pe_kernels.h"

namespace {
int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

void pe_zoom2x_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t w = screen_width, h = screen_height;
  if (!pe_work_frame(pe_stage(ctx))) return;
  if (b->zoom2x_mouse && ctx->input) {
    b->zoom2x_pos_x = ctx->input->mouse_x;
    b->zoom2x_pos_y = ctx->input->mouse_y;
  }
  // A mouse outside the frame (or an old block from a larger frame) must not move the window
  // off the picture.
  b->zoom2x_pos_x = clamp(b->zoom2x_pos_x, 0, w - 1);
  b->zoom2x_pos_y = clamp(b->zoom2x_pos_y, 0, h - 1);
  if (b->zoom2x_target && b->zoom2x_step < 8) ++b->zoom2x_step;
  else if (!b->zoom2x_target && b->zoom2x_step > 0) --b->zoom2x_step;
  const int32_t step = b->zoom2x_step;
  uint32_t* a = pe_work_frame(pe_stage(ctx));
  if (step >= 1 && step <= 7) {
    pe_zoom2x_window(a, *ctx->frame, w, h, step, b->zoom2x_pos_x, b->zoom2x_pos_y);
  } else if (step == 8 && b->zoom2x) {
    pe_zoom2x_double(a, *ctx->frame, w, h, b->zoom2x_pos_x / 2, b->zoom2x_pos_y / 2);
  } else {
    return;
  }
  pe_exchange(ctx);
}

bool pe_zoom2x_active(const pe_settings* b) { return b->zoom2x || b->zoom2x_step != 0; }

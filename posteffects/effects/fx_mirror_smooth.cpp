// MIRROR SMOOTH: the mirrors with a 256-pixel (256-row) cross-faded seam.
#include "core/mem.h"
#include "gfx/coltab.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"

// Runs the horizontal cross-faded mirror first and the vertical one second, each pass with its own
// switch and delux value.
void pe_mirror_smooth_process(source_ctx* ctx) {
  const pe_settings* b = pe_block(ctx);
  const int32_t w = screen_width, h = screen_height;
  // The active check does not look at coltab, so an effect that counts as active can still end
  // here.
  if (!pe_mirror_smooth_fits(w, h) || !coltab) return;
  pe_switch_pass(ctx, b->mirror_hor_cross, b->delux_mirror_hor_cross, pe_mirror_smooth_hor);
  pe_switch_pass(ctx, b->mirror_ver_cross, b->delux_mirror_ver_cross, pe_mirror_smooth_ver);
}

bool pe_mirror_smooth_active(const pe_settings* b) {
  return (b->mirror_hor_cross || b->mirror_ver_cross) && pe_mirror_smooth_fits(screen_width, screen_height);
}

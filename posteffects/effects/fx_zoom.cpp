// ZOOM: an equal margin cropped round the centre, by the nearest-neighbour map or Lanczos.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/kernels/geom_kernels.h"
#include "posteffects/kernels/zoom_lanczos.h"
#include "gfx/pe_kernels.h"

void pe_zoom_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t w = screen_width, h = screen_height;
  if (!pe_work_frame(pe_stage(ctx))) return;
  int32_t m = pe_mod_value(b, stage, &b->zoom_size, b->zoom_size_gen, 0, w / 2);
  if (m > w / 2) m = w / 2;  // the stored size reaches 640 whatever the width
  if (m <= 0) return;
  uint32_t* a = pe_work_frame(stage);
  if (b->zoom_aa) {
    if (pe_zoom_lanczos(a, *ctx->frame, m)) pe_exchange(ctx);
    b->zoom_size_built = -1;
    return;
  }
  // A map made just now holds nothing yet, whatever the block says was built.
  const bool made = !pe_zoom_map[stage & 3];
  int32_t* map = pe_stage_map(pe_zoom_map[stage & 3]);
  if (!map) return;
  if (made || m != b->zoom_size_built) {
    pe_zoom_map_build(map, w, h, m);
    b->zoom_size_built = m;
  }
  pe_zoom_map_apply(a, *ctx->frame, map, w, h);
  pe_exchange(ctx);
}

bool pe_zoom_active(const pe_settings* b) { return b->zoom && (b->zoom_size || b->zoom_size_gen); }

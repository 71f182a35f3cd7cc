// PIX. INTERPOL: a per-channel quadtree whose blocks of small range are painted with their mean.
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/pixelate.h"

void pe_pixelate_interpol_process(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t t =
      pe_mod_value(b, pe_stage(ctx), &b->pixelate_interpol_size, b->pixelate_interpol_size_gen, 0, 255);
  if (t < 1) return;
  pe_pixelate_interpol(*ctx->frame, t > 255 ? 255 : t);
}

bool pe_pixelate_interpol_active(const pe_settings* b) {
  return b->pixelate_interpol != 0 && (b->pixelate_interpol_size != 0 || b->pixelate_interpol_size_gen != 0);
}

// FONT: every whole cell of the frame redrawn as one glyph of the chosen face, picked by the
// cell's brightness (luma) or per channel (rgb). With no face loaded there is nothing to draw
// with, so the effect stays inactive.
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/font_cells.h"

void pe_font_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b || b->font_face >= pe_font_face_count) return;
  const pe_font& face = pe_fonts[b->font_face];
  if (!face.glyphs) return;
  pe_font_cells_for(face.width, face.height, b->font_mix)(f, face.glyphs, face.map);
}

bool pe_font_active(const pe_settings* b) { return b->font != 0 && pe_font_face_count > 0; }

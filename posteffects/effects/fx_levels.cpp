// LEVELS: each channel scaled by its level / 256 (no switch: active below 255 or generated).
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

// Resolves the three levels through their generators, then packs them as R, G and B bytes of one
// tint for a single in-place pass. With all three at 255 the frame is left untouched.
void pe_levels_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t s = pe_stage(ctx);
  const int32_t r = pe_mod_value(b, s, &b->red_level, b->red_level_gen, 0, 255);
  const int32_t g = pe_mod_value(b, s, &b->green_level, b->green_level_gen, 0, 255);
  const int32_t bl = pe_mod_value(b, s, &b->blue_level, b->blue_level_gen, 0, 255);
  if (r < 255 || g < 255 || bl < 255)
    mix_tint(f, 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(bl));
}

// A generator keeps the effect active even at 255, because the generated level may fall below it.
bool pe_levels_active(const pe_settings* b) {
  return b->red_level < 255 || b->green_level < 255 || b->blue_level < 255 || b->red_level_gen != 0 ||
         b->green_level_gen != 0 || b->blue_level_gen != 0;
}

// "flash": brightens the frame towards white as the level rises.
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/overlays/overlay_gen.h"

void overlay_gen_flash(uint32_t* frame, uint32_t*, int32_t level, int32_t) {
  const uint32_t c = static_cast<uint32_t>(overlay_level_byte(level)) & 255;
  mix_add_colour_sat(frame, c << 16 | c << 8 | c,
                     static_cast<int64_t>(screen_width) * screen_height);
}

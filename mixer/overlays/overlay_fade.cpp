// "fade": darkens the frame towards black as the level falls.
#include "mixer/kernels/mix_kernels.h"
#include "mixer/overlays/overlay_gen.h"

void overlay_gen_fade(uint32_t* frame, uint32_t*, int32_t level, int32_t) {
  const uint32_t c = static_cast<uint32_t>(overlay_level_byte(level)) & 255;
  mix_tint(frame, c << 16 | c << 8 | c);
}

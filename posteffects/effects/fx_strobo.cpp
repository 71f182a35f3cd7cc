// STROBO: a square wave of passed and inverted frames, or with the cross-fade a triangle
// between the frame and its negative. The counters are bytes, as the settings keep them.
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_fx.h"

void pe_strobo_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t d = b->strobo_delay < 0 ? 0 : b->strobo_delay > 255 ? 255 : b->strobo_delay;
  const int32_t period = 2 * d + 2;
  if (!b->strobo_xfd) {
    b->strobo_count = static_cast<uint8_t>(((b->strobo_count + 1) & 255) % period);
    if (b->strobo_count > d) mix_invert_level(f, 255);
    return;
  }
  int32_t c = b->strobo_xcount;
  if (c >= period) {
    c = period;
    b->strobo_dir = 0;
  }
  if (b->strobo_dir) {
    if (c < period) {
      c = (c + 1) & 255;
      if (c == period) b->strobo_dir = 0;
    }
  } else if (c > 0) {
    --c;
    if (c == 0) b->strobo_dir = 1;
  }
  b->strobo_xcount = static_cast<uint8_t>(c);
  mix_invert_level(f, c * 255 / period);
}

bool pe_strobo_active(const pe_settings* b) { return b->strobo != 0 || b->strobo_xcount != 0; }

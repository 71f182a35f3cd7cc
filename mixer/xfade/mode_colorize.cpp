// "colorize": A fades into the product of A and B (reached at the middle), which
// then fades into B.
#include "core/mem.h"
#include "mixer/mix_kernels.h"
#include "mixer/xfade/xfade.h"

int xfade_colorize_proc(int32_t msg, xfade_ctx* ctx) {
  xfade_select_empty(msg, ctx);
  if ((msg & 0xff) != XFADE_MSG_RENDER) return 0;
  const int32_t p = ctx->position;
  if (xfade_ends_only(p)) return 0;
  uint32_t* a;
  const uint32_t* b;
  if (!xfade_fetch_both(&a, &b)) return 0;
  mix_multiply_frames(a, b, p);
  return 0;
}

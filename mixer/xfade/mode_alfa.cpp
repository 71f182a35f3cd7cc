// "alfa": B laid over A with B's own per-pixel opacity (its fourth byte) scaled by the
// position. At 255 A is still needed where B is not opaque, so only position 0 is a shortcut,
// and B is fetched aside so that its getter cannot leave B over A.
#include "core/mem.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/xfade.h"

int xfade_alfa_proc(int32_t msg, xfade_ctx* ctx) {
  xfade_select_empty(msg, ctx);
  if ((msg & 0xff) != XFADE_MSG_RENDER) return 0;
  const int32_t p = ctx->position;
  if (p <= 0) {
    xfade_fetch_a();
    return 0;
  }
  uint32_t* a = xfade_fetch_a();
  const uint32_t* b = xfade_fetch_b_aside();
  if (!a || !b) return 0;
  xfade_alfa_blend(a, b, int64_t{screen_width} * screen_height, p);
  return 0;
}

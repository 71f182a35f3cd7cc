// "lumacutinv": B replaces A where B is dark enough; the position raises the threshold.
#include "mixer/xfade/mode_luma.h"

int xfade_lumacutinv_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) != XFADE_MSG_RENDER) {
    xfade_luma_message(msg, ctx, false);
    return 0;
  }
  xfade_luma_cut_render(ctx, true);
  return 0;
}

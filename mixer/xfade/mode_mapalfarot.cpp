// As mapalfa with the levels folded into a mirrored triangle, so a smooth map fades without a
// seam at every rotation.
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/xfade.h"

int xfade_mapalfarot_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) == XFADE_MSG_RENDER) return xfade_mapalfa_render(ctx, 1);
  if ((msg & 0xff) == XFADE_MSG_SELECT) ctx->param[0] = 0;
  return 0;
}

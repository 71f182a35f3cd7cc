// Per-pixel opacity of B from the fader map through a ramp that the fader slides across the
// map levels; the rotation sets where the saw of levels starts.
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/xfade.h"

int xfade_mapalfa_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) == XFADE_MSG_RENDER) return xfade_mapalfa_render(ctx, 0);
  if ((msg & 0xff) == XFADE_MSG_SELECT) ctx->param[0] = 0;
  return 0;
}

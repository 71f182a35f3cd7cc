// Pushes B down from the top edge, A moving down and out. Both inputs are fetched at every
// position.
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

int xfade_shift2_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER:
      xfade_render_push(ctx->position, xfade_shift2_body);
      return 0;
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

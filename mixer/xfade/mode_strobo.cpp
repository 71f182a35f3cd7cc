// Shows one input whole, B with probability (position + 1) / 256, drawn anew every frame.
#include "core/rng.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/xfade.h"

int xfade_strobo_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      if ((eng_rand() & 255) > ctx->position) {
        xfade_fetch_a();
        return 0;
      }
      xfade_show_b(xfade_fetch_b());
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

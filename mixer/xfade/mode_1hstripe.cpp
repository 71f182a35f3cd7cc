// One horizontal band of B at a random row, as high as the position allows.
#include "core/mem.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

int xfade_1hstripe_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      uint32_t* a = nullptr;
      const uint32_t* b = nullptr;
      if (!xfade_fetch_both(&a, &b)) return 0;
      xfade_1hstripe_body(a, b, screen_width, screen_height, ctx->position,
                          mix_state.fader_outline, xfade_outline_word());
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

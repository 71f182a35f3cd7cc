// Random bands of eight rows of B over A.
#include "core/mem.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

int xfade_fatstripe_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      uint32_t* a = nullptr;
      const uint32_t* b = nullptr;
      if (!xfade_fetch_both(&a, &b)) return 0;
      // Which bands show B is drawn anew on each render, so the pattern changes from frame to
      // frame even at a fixed position; bands that lose the draw keep A.
      xfade_fatstripe_body(a, b, screen_width, screen_height, ctx->position);
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

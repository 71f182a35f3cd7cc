// Alternates A and B on every render between the ends, starting from the side the fader last
// touched. Faders 1 and 2 share one toggle, fader 3 has its own.
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/xfade.h"

int32_t xfade_flash_toggle[3] = {};

int xfade_flash_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      int32_t& t = xfade_flash_toggle[ctx->fader_slot == 2 ? 2 : 1];
      if (ctx->position >= 255) {
        xfade_fetch_b();
        t = 1;
      } else if (ctx->position <= 0) {
        xfade_fetch_a();
        t = 0;
      } else {
        if (t == 0)
          xfade_fetch_a();
        else
          xfade_show_b(xfade_fetch_b());
        t = 1 - t;
      }
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

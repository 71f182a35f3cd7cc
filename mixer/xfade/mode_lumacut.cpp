// "lumacut": B replaces A where B is bright enough; the position lowers the threshold.
#include "mixer/xfade/mode_luma.h"

int xfade_lumacut_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) != XFADE_MSG_RENDER) {
    xfade_luma_message(msg, ctx, false);
    return 0;
  }
  xfade_luma_cut_render(ctx, false);
  return 0;
}

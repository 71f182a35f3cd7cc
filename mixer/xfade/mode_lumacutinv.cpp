// "lumacutinv": B replaces A where B is dark enough; the position raises the threshold.
#include "core/mem.h"
#include "mixer/mix_kernels.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/mode_luma.h"

int xfade_lumacutinv_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) != XFADE_MSG_RENDER) {
    xfade_luma_message(msg, ctx, false);
    return 0;
  }
  const int32_t p = ctx->position;
  const xfade_luma_passes run = xfade_luma_choose(xfade_luma_kind::cutinv, ctx->param);
  if (xfade_ends_only(p)) return 0;
  uint32_t* a;
  const uint32_t* b;
  if (!xfade_fetch_both(&a, &b)) return 0;
  const int32_t w = screen_width, h = screen_height;
  const bool outline = mix_state.fader_outline != 0;
  if (run.luma) {
    if (outline) xfade_outline_luma_wh(a, b, w, h, p, true, xfade_luma_outline_word());
    mix_copy_below_luma(a, b, 255 - p);
  }
  if (run.channel) {
    if (outline) xfade_outline_channels_wh(a, b, w, h, p, true, xfade_luma_outline_word());
    xfade_copy_channels(a, b, int64_t{w} * h, p, true);
  }
  return 0;
}

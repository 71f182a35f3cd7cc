// "lumakey": B keyed softly over A through the fader's luma-key slot; the key level sets the
// softness, the position slides the key.
#include "core/mem.h"
#include "mixer/mix_kernels.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/mode_luma.h"

int xfade_lumakey_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) != XFADE_MSG_RENDER) {
    xfade_luma_message(msg, ctx, true);
    return 0;
  }
  const int32_t p = ctx->position;
  const xfade_luma_passes run = xfade_luma_choose(xfade_luma_kind::key, ctx->param);
  if (!run.luma && !run.channel) return 0;  // an unknown text leaves the frame alone
  if (xfade_ends_only(p)) return 0;
  const int32_t slot = 4 + (ctx->fader_slot == 2 ? 2 : 1);
  mix_lumakey_table_build(slot, mix_state.fader_key_level);
  uint32_t* a;
  const uint32_t* b;
  if (!xfade_fetch_both(&a, &b)) return 0;
  const int64_t n = int64_t{screen_width} * screen_height;
  if (run.luma) mix_blend_lumakey(slot, a, b, p, n);
  if (run.channel) xfade_lumakey_channels(slot, a, b, n, p);
  return 0;
}

// "lumashade": A darkened where B is bright; B itself is never shown.
#include "core/mem.h"
#include "mixer/mix_kernels.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/mode_luma.h"

// A render message rebuilds this fader's key table from the current key level, then shades A in
// place by luma, by channel or both; other messages go to the shared luma handler with key levels
// enabled.
int xfade_lumashade_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) != XFADE_MSG_RENDER) {
    xfade_luma_message(msg, ctx, true);
    return 0;
  }
  const int32_t p = ctx->position;
  const xfade_luma_passes run = xfade_luma_choose(xfade_luma_kind::shade, ctx->param);
  if (xfade_ends_only(p)) return 0;
  // Gives 6 for fader 3 and 5 for faders 1 and 2.
  const int32_t slot = 4 + (ctx->fader_slot == 2 ? 2 : 1);
  mix_lumakey_table_build(slot, mix_state.fader_key_level);
  uint32_t* a;
  const uint32_t* b;
  if (!xfade_fetch_both(&a, &b)) return 0;
  if (run.luma) mix_lumashade(slot, a, b, p);
  if (run.channel) xfade_lumashade_channels(slot, a, b, int64_t{screen_width} * screen_height, p);
  return 0;
}

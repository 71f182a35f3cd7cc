// Hard wipe through the fader map: as the fader moves, more map levels switch from A to B,
// the bright ones first; the rotation shifts which level goes first. With Source 3 as map the
// levels are the brightness of Source 3's previous picture.
#include "core/mem.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

int xfade_map_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      uint32_t* a = nullptr;
      const uint32_t* b = nullptr;
      if (!xfade_fetch_both(&a, &b)) return 0;
      const uint8_t* map = xfade_map_plane(mix_row_buffer_prev(2));
      if (!map) return 0;
      xfade_map_body(a, b, map, screen_width, screen_height, ctx->position,
                     mix_state.fader_rotate_pos, mix_state.fader_outline, xfade_outline_word());
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

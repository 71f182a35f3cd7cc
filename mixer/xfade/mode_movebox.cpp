// A box of B that grows around the mouse of the fader's view.
#include "core/input.h"
#include "core/mem.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

int xfade_movebox_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      uint32_t* a = nullptr;
      const uint32_t* b = nullptr;
      if (!xfade_fetch_both(&a, &b)) return 0;
      // The sender fills the view's mouse into the record; without one the box stays central.
      const input_record* in = ctx->input ? ctx->input : &app_input;
      xfade_movebox_body(a, b, screen_width, screen_height, ctx->position, in->mouse_x,
                         in->mouse_y, mix_state.fader_outline, xfade_outline_word());
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

// Bends A through the colours of B; past the middle the bend shrinks back while B is added.
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/xfade.h"

int xfade_offset_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      uint32_t* a = nullptr;
      const uint32_t* b = nullptr;
      uint32_t* work = xfade_work_frame();
      if (!xfade_fetch_both(&a, &b) || !work) return 0;
      const int32_t p = ctx->position;
      if (p <= 127) {
        mix_displace_frame(work, a, b, p);
      } else {
        mix_displace_frame(work, a, b, 255 - p);
        mix_add_frames(work, b, 2 * p - 256, -1);
      }
      xfade_take_work(a);
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    default:
      return 0;
  }
}

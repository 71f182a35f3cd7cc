// "colorkey": B over A except where B has a colour the operator picked; the position is not
// read. Picks arrive as mouse clicks in pick mode and apply at the next render.
#include <cstring>

#include "core/input.h"
#include "core/mem.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/xfade.h"

// A fixed array rather than a start-up allocation: it cannot fail and starts empty.
uint8_t xfade_colorkey_set[xfade_colour_classes] = {};
int32_t xfade_colorkey_pick[2] = {-1, -1};
int32_t xfade_colorkey_pick_mode = 0;

int xfade_colorkey_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    case XFADE_MSG_LEAVE:
      xfade_colorkey_pick_mode = 0;
      osd_mouse_cursor = 0;
      return 0;
    case XFADE_MSG_INPUT: {
      if (!ctx->input) return 0;
      const input_record& in = *ctx->input;
      if (in.kind == 2 && in.left_ctrl) {
        if (in.key == 'C') {
          std::memset(xfade_colorkey_set, 0, sizeof xfade_colorkey_set);
        } else if (in.key == 'X') {
          xfade_colorkey_pick_mode = 1;
          osd_mouse_cursor = 1;
        } else if (in.key == 'Z') {
          xfade_colorkey_pick_mode = 0;
          osd_mouse_cursor = 0;
        }
      } else if (in.kind == 3 && in.left && xfade_colorkey_pick_mode) {
        xfade_colorkey_pick[0] = in.mouse_x;
        xfade_colorkey_pick[1] = in.mouse_y;
      }
      return 0;
    }
    case XFADE_MSG_RENDER: {
      uint32_t* a = xfade_fetch_a();
      // B goes to a scratch frame, never over A nor into another row's buffer.
      const uint32_t* b = xfade_fetch_b_aside();
      const int32_t w = screen_width, h = screen_height;
      const int32_t x = xfade_colorkey_pick[0], y = xfade_colorkey_pick[1];
      if (x != -1 || y != -1) {
        // A pick outside the frame is dropped rather than read past input B.
        if (b && x >= 0 && x < w && y >= 0 && y < h)
          xfade_colorkey_set[xfade_colour_class(b[int64_t{y} * w + x])] = 1;
        xfade_colorkey_pick[0] = xfade_colorkey_pick[1] = -1;
      }
      if (!a || !b) return 0;
      if (mix_state.fader_outline) {
        const mix_rgb c = mix_state.fader_outline_colour;
        xfade_colorkey_outline_wh(a, b, w, h, xfade_colorkey_set,
                                  uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
      }
      xfade_colorkey_copy(a, b, int64_t{w} * h, xfade_colorkey_set);
      return 0;
    }
    default:
      return 0;
  }
}

// Random horizontal stripes of B on a fixed grid; the stripe height is the parameter text,
// set by left Ctrl with Z X C V B N M (1 .. 48) or L (one more).
#include <algorithm>
#include <cstdio>

#include "core/input.h"
#include "core/mem.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

namespace {
// The number in the text as it stands (0 when there is none), for the L key.
int64_t param_number(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  int64_t v = 0;
  while (*s >= '0' && *s <= '9') v = std::min<int64_t>(v * 10 + (*s++ - '0'), int64_t{1} << 40);
  return neg ? -v : v;
}

void stripe_key(xfade_ctx* ctx) {
  const input_record* in = ctx->input;
  if (!in || in->kind != 2 || !in->left_ctrl) return;
  const char* fixed = nullptr;
  switch (in->key) {
    case 'Z': fixed = "1"; break;
    case 'X': fixed = "2"; break;
    case 'C': fixed = "4"; break;
    case 'V': fixed = "8"; break;
    case 'B': fixed = "16"; break;
    case 'N': fixed = "32"; break;
    case 'M': fixed = "48"; break;
    case 'L': {
      // Kept within 1 .. H - 1 so a negative text set by an event cannot walk backwards.
      const int64_t top = std::max<int64_t>(screen_height - 1, 1);
      const int64_t n = std::clamp<int64_t>(param_number(ctx->param) + 1, 1, top);
      std::snprintf(ctx->param, xfade_text_len, "%d", static_cast<int>(n));
      return;
    }
    default: return;
  }
  std::snprintf(ctx->param, xfade_text_len, "%s", fixed);
}
}  // namespace

int xfade_stripe_proc(int32_t msg, xfade_ctx* ctx) {
  switch (msg & 0xff) {
    case XFADE_MSG_RENDER: {
      if (xfade_ends_only(ctx->position)) return 0;
      uint32_t* a = nullptr;
      const uint32_t* b = nullptr;
      if (!xfade_fetch_both(&a, &b)) return 0;
      xfade_stripe_body(a, b, screen_width, screen_height, ctx->position,
                        xfade_stripe_height(ctx->param, screen_height), mix_state.fader_outline,
                        xfade_outline_word());
      return 0;
    }
    case XFADE_MSG_SELECT:
      ctx->param[0] = 0;
      return 0;
    case XFADE_MSG_INPUT:
      stripe_key(ctx);
      return 0;
    default:
      return 0;
  }
}

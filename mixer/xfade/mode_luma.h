// What the four luma modes share: which passes a render runs, the Ctrl keys of their input,
// the outline colour word of the running fader and the render of the two cut modes.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/input.h"
#include "core/mem.h"
#include "mixer/mix_kernels.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/xfade.h"

enum class xfade_luma_kind { cut, cutinv, key, shade };

struct xfade_luma_passes {
  bool luma, channel;
};

inline xfade_luma_passes xfade_luma_choose(xfade_luma_kind kind, const char* param) {
  const bool empty = param[0] == 0, luma = std::strcmp(param, "luma") == 0,
             rgb = std::strcmp(param, "rgb") == 0;
  if (kind == xfade_luma_kind::key) return {luma || empty, rgb};
  const bool mix = mix_state.fader_mix != 0;
  const bool luma_text =
      luma || empty || (kind == xfade_luma_kind::cut && std::strcmp(param, "lumacut") == 0);
  return {!mix || luma_text, mix || rgb};
}

// Select gives "luma"; left Ctrl + Z / X give "luma" / "rgb"; the key modes also take
// left Ctrl + A, S, D, F, G, H, J, K, L as key levels 0, 16 .. 112, 127.
inline void xfade_luma_message(int32_t msg, xfade_ctx* ctx, bool key_levels) {
  msg &= 0xff;
  if (msg == XFADE_MSG_SELECT) {
    std::strcpy(ctx->param, "luma");
    return;
  }
  if (msg != XFADE_MSG_INPUT || !ctx->input) return;
  const input_record& in = *ctx->input;
  if (in.kind != 2 || !in.left_ctrl) return;
  if (in.key == 'Z') {
    std::strcpy(ctx->param, "luma");
  } else if (in.key == 'X') {
    std::strcpy(ctx->param, "rgb");
  } else if (key_levels) {
    static const char keys[] = "ASDFGHJKL";
    const char* at = std::strchr(keys, in.key);
    if (in.key && at) {
      const int32_t k = static_cast<int32_t>(at - keys);
      mix_state.fader_key_level = k == 8 ? 127 : 16 * k;
    }
  }
}

inline uint32_t xfade_luma_outline_word() {
  const mix_rgb c = mix_state.fader_outline_colour;
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// Render of the two cut modes: B replaces A where B is bright enough at position p, or with
// `below` dark enough at 255 - p, by luma and / or by channel as the passes say.
inline void xfade_luma_cut_render(const xfade_ctx* ctx, bool below) {
  const int32_t p = ctx->position;
  const xfade_luma_passes run =
      xfade_luma_choose(below ? xfade_luma_kind::cutinv : xfade_luma_kind::cut, ctx->param);
  if (xfade_ends_only(p)) return;
  uint32_t* a;
  const uint32_t* b;
  if (!xfade_fetch_both(&a, &b)) return;
  const int32_t w = screen_width, h = screen_height;
  const bool outline = mix_state.fader_outline != 0;
  if (run.luma) {
    if (outline) xfade_outline_luma_wh(a, b, w, h, p, below, xfade_luma_outline_word());
    if (below)
      mix_copy_below_luma(a, b, 255 - p);
    else
      mix_copy_above_luma(a, b, p);
  }
  if (run.channel) {
    if (outline) xfade_outline_channels_wh(a, b, w, h, p, below, xfade_luma_outline_word());
    xfade_copy_channels(a, b, int64_t{w} * h, p, below);
  }
}

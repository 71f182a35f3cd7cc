// stripe_shift: 16-pixel stripes of the old picture swing sideways with a growing amplitude
// while they fade out over the new one.
#include <cmath>
#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/image.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"

// 0 selects horizontal stripes; null, an empty field and any other word give 1, upright stripes.
int32_t mix_trans_stripe_shift_param(const char* text) {
  if (!text) return 1;
  return std::strcmp(text, "hor") == 0 || std::strcmp(text, "0") == 0 ? 0 : 1;
}

void mix_trans_stripe_shift_init(uint32_t* snapshot) {
  if (!snapshot || trans_frame_pixels() <= 0) return;
  image img = trans_frame_image(snapshot);
  img_set_alpha(&img, 255);
}

void mix_trans_stripe_shift(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                            int32_t elapsed, int32_t duration, int32_t param) {
  const int64_t n = trans_frame_pixels();
  if (!dst || !snapshot || !current || n <= 0 || duration <= 0) return;
  const int64_t W = screen_width, H = screen_height, e = elapsed, d = duration;
  const bool hor = param == 0;
  // Grows from 0 towards the full width or height: halfway through at width 1280 it is 640.
  const int64_t amplitude = e * (hor ? W : H) / d;
  const uint8_t opacity = static_cast<uint8_t>(255 - mix_transition_level(e, d));
  // Phase distance between neighbouring stripes in milliseconds. It grows from 320 at the start to
  // 1120 halfway, so the stripes fall further out of step.
  const int64_t spread = 16 * (20 + e * 100 / d);
  bands_copy_pixels(dst, current, n);
  const image img = trans_frame_image(snapshot);
  const int64_t end = hor ? H : W;
  for (int64_t k = 0, p = 0; p < end; ++k, p += 16) {
    // One swing lasts as long as the transition. With d = 2000 and spread 320, stripe 1 at engine
    // time 180 has phase 500, a quarter turn, where the swing peaks. The duration check above
    // keeps this from dividing by zero.
    const int64_t phase = (k * spread + eng_time_ms) % d;
    const double off = std::trunc(std::sin(static_cast<double>(phase) * 6.283185306 /
                                           static_cast<double>(d)) *
                                  static_cast<double>(amplitude));
    const int32_t o = static_cast<int32_t>(off);  // |off| <= amplitude <= W or H
    const int32_t q = static_cast<int32_t>(p);
    if (hor)
      gfx_blit(dst, o, q, screen_width, 16, &img, 0, q, 1, 0, opacity);
    else
      gfx_blit(dst, q, o, 16, screen_height, &img, q, 0, 1, 0, opacity);
  }
}

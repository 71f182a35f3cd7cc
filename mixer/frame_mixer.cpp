// The frame mixer: which full-frame kernel each blend mode runs, in which direction, and where
// the result ends up.
#include "mixer/frame_mixer.h"

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "mixer/mix_kernels.h"

const char* const gfx_mix_mode_names[gfx_mix_mode_count] = {
    "cross", "lumakey", "lumashade", "colorize", "add",
    "addsatur", "dif", "offset", "lumacut", "lumacutinv"};

namespace {
// "offset" needs a frame to displace into; row 0's work frame belongs to row 0, so each
// calling thread gets a scratch frame of its own.
uint32_t* offset_scratch() {
  thread_local std::vector<uint32_t> scratch;
  size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  if (scratch.size() != n) scratch.assign(n, 0);
  return scratch.data();
}
}  // namespace

void gfx_mix_frames(uint32_t** first, uint32_t** second, int32_t amount, uint8_t mode,
                    uint8_t direction) {
  if (!first || !second || !*first || !*second || screen_width <= 0 || screen_height <= 0)
    return;
  const size_t frame_bytes_n =
      static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
  int32_t a = mix_clamp(amount, 0, 255);
  uint32_t* D = *first;
  uint32_t* S = *second;
  if (direction) {
    D = *second;
    S = *first;
    if (mode != 2) a = 255 - a;
  }
  switch (mode) {
    case 0: mix_blend_frames(D, S, a, -1); break;
    case 1:
      mix_lumakey_table_build(0, 0);
      mix_blend_lumakey(0, D, S, a, -1);
      break;
    case 2: mix_lumashade(0, D, S, a); break;
    case 3: mix_multiply_frames(D, S, a); break;
    case 4: mix_add_frames_px(D, S, a, -1); break;
    case 5: mix_add_frames(D, S, a, -1); break;
    case 6: mix_sub_frames(D, S, a); break;
    case 7: {
      uint32_t* T = offset_scratch();
      if (a < 128) {
        mix_displace_frame(T, D, S, a);
      } else {
        mix_displace_frame(T, D, S, 255 - a);
        mix_blend_frames(T, S, 2 * a - 256, -1);
      }
      std::memcpy(*second, T, frame_bytes_n);
      return;
    }
    case 8: mix_copy_above_luma(D, S, a); break;
    case 9: mix_copy_below_luma(D, S, 255 - a); break;
    default: break;
  }
  if (direction) std::memcpy(*first, *second, frame_bytes_n);
}

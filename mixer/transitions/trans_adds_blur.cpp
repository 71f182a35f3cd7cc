// adds_blur: as adds, while the snapshot grows blurrier every frame.
#include <cstring>

#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"
#include "gfx/pe_kernels.h"

void mix_trans_adds_blur(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                         int32_t elapsed, int32_t duration, int32_t) {
  const int64_t n = trans_frame_pixels();
  if (!dst || !snapshot || !current || n <= 0) return;
  const size_t W = static_cast<size_t>(screen_width), H = static_cast<size_t>(screen_height);
  // The smoothing pass leaves the outermost pixels alone: they keep the snapshot's, so the
  // border stays the old picture instead of whatever the buffer held.
  std::memcpy(dst, snapshot, W * 4);
  std::memcpy(dst + (H - 1) * W, snapshot + (H - 1) * W, W * 4);
  for (size_t y = 1; y + 1 < H; ++y) {
    dst[y * W] = snapshot[y * W];
    dst[y * W + W - 1] = snapshot[y * W + W - 1];
  }
  pe_blur_smooth_pass(snapshot, dst);
  std::memcpy(snapshot, dst, static_cast<size_t>(n) * 4);
  mix_add_frames(dst, current, mix_transition_level(elapsed, duration), n);
}

// adds: the live mix is added over the full-strength snapshot.
#include <cstring>

#include "core/bands.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"

// The copy must precede the add, which builds on what dst holds. The live mix's level rises from
// 0: at 500 of 2000 ms it is 63.
void mix_trans_adds(uint32_t* dst, uint32_t* snapshot, const uint32_t* current, int32_t elapsed,
                    int32_t duration, int32_t) {
  const int64_t n = trans_frame_pixels();
  if (!dst || !snapshot || !current || n <= 0) return;
  bands_copy_pixels(dst, snapshot, n);
  mix_add_frames(dst, current, mix_transition_level(elapsed, duration), n);
}

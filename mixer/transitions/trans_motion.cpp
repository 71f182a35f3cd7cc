// motion: the first half records the live mix, the second half plays the recording backwards
// while the incoming picture is added in.
#include <cstring>

#include "core/bands.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"

int32_t mix_motion_capacity = 1;
uint32_t* mix_motion_frames[mix_motion_max];
int32_t mix_motion_times[mix_motion_max];
int32_t mix_motion_count = 0;
int32_t mix_motion_bpm_keep = -1;
int32_t mix_motion_alloc_fail_at = -1;

namespace {
constexpr int32_t kRecordBpm = 10;
int32_t allocated = 0;       // frames in mix_motion_frames
int64_t allocated_bytes = 0;  // bytes of each
uint8_t told_empty = 0;
}  // namespace

void mix_motion_buffer_free() {
  for (int32_t i = 0; i < allocated; ++i) {
    mem_free(mix_motion_frames[i], allocated_bytes);
    mix_motion_frames[i] = nullptr;
  }
  allocated = 0;
  allocated_bytes = 0;
  mix_motion_capacity = 0;
  mix_motion_count = 0;
}

void mix_motion_buffer_alloc() {
  int32_t want = 1;
  if (cfg_has("preset_xfmotion_frames"))
    want = eng_clamp(cfg_get_int("preset_xfmotion_frames"), 1, mix_motion_max);
  const int64_t bytes = trans_frame_pixels() * 4;
  // A new run at the same size keeps its frames; anything else starts over.
  if (allocated != want || allocated_bytes != bytes || mix_motion_alloc_fail_at >= 0)
    mix_motion_buffer_free();
  mix_motion_count = 0;
  if (allocated > 0) {
    for (int32_t i = 0; i < allocated; ++i)
      std::memset(mix_motion_frames[i], 0, static_cast<size_t>(bytes));
    mix_motion_capacity = allocated;
    return;
  }
  allocated_bytes = bytes;
  for (int32_t i = 0; i < want && bytes > 0; ++i) {
    uint32_t* f = nullptr;
    if (i == mix_motion_alloc_fail_at || !mem_alloc(&f, bytes, 1)) {
      // Record only into frames that exist.
      log_msg("> mixer < transitions: motion buffer holds %d of %d frames", i, want);
      break;
    }
    mix_motion_frames[allocated++] = f;
  }
  mix_motion_capacity = allocated;
}

void mix_motion_tempo_release() {
  if (mix_motion_bpm_keep < 0) return;
  if (mix_transition_state == 2 && mix_transition_index == trans_kind_motion) return;
  if (mix_transition_state == 1 && mix_transition_index == trans_kind_motion) return;
  // Someone who set a tempo of their own meanwhile keeps it.
  if (clock_bpm == kRecordBpm) clock_bpm = mix_motion_bpm_keep;
  mix_motion_bpm_keep = -1;
}

void mix_trans_motion_init(uint32_t*) {
  mix_motion_count = 0;
  told_empty = 0;
  // A motion restarted over a running one keeps the tempo from before the first.
  if (mix_motion_bpm_keep < 0) mix_motion_bpm_keep = clock_bpm;
}

void mix_trans_motion(uint32_t* dst, uint32_t*, const uint32_t* current, int32_t elapsed,
                      int32_t duration, int32_t) {
  const int64_t n = trans_frame_pixels();
  if (!dst || !current || n <= 0) return;
  const int32_t half = duration / 2;
  if (elapsed < half) {
    if (mix_motion_bpm_keep < 0) mix_motion_bpm_keep = clock_bpm;
    clock_bpm = kRecordBpm;
    // Frames made for another screen size are never written.
    if (mix_motion_count < mix_motion_capacity && mix_motion_frames[mix_motion_count] &&
        allocated_bytes == n * 4) {
      bands_copy_pixels(mix_motion_frames[mix_motion_count], current, n);
      mix_motion_times[mix_motion_count] = elapsed;
      ++mix_motion_count;
    }
    bands_copy_pixels(dst, current, n);
    return;
  }
  const int32_t t = elapsed - half;
  int32_t i = mix_motion_count - 1;
  while (i >= 0 && mix_motion_times[i] > t) --i;
  if (i < 0 || half <= 0 || allocated_bytes != n * 4) {
    if (!told_empty) log_msg("full motion buffer");
    told_empty = 1;
    return;
  }
  bands_copy_pixels(dst, mix_motion_frames[mix_motion_count - 1 - i], n);
  mix_add_frames(dst, current, static_cast<int32_t>(int64_t{t} * 255 / half), n);
}

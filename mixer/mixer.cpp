#include "mixer/mixer.h"

#include <cstring>

#include "app/engine.h"
#include "app/log.h"
#include "app/mem.h"
#include "sources/host/source_host.h"

int32_t cross_fade = 0;
int32_t mix_master_volume = 100;
uint32_t* channel_buffers[4][2] = {};

namespace {
int32_t xfade_work[3] = {};
int32_t xfade_user[3] = {};
int64_t channel_bytes = 0;
}  // namespace

mixer_param mixer_params[] = {
    {"cross_fade", &cross_fade, 0},
    {"master_volume", &mix_master_volume, 100},
    {nullptr, nullptr, 0},
};

void faders_release() {
  for (auto& row : channel_buffers)
    for (auto& b : row) {
      mem_free(b, b ? channel_bytes : 0);
      b = nullptr;
    }
}

void faders_init() {
  log_msg("> faders < init");
  faders_release();
  channel_bytes = frame_bytes();
  for (auto& row : channel_buffers)
    for (auto& b : row) mem_alloc(&b, channel_bytes, 1);
}

void mix_init() { log_msg("> mixer < init"); }

void mix_reset() {
  cross_fade = 0;
  for (int i = 0; i < 3; ++i) xfade_work[i] = xfade_user[i] = 0;
}

void mix_channel_swap(int row) {
  if (row < 0 || row > 3) return;
  mem_swap_ptr(channel_buffers[row][0], channel_buffers[row][1]);
}

void mix_swap_xfade_values() {
  int32_t t = cross_fade;
  cross_fade = xfade_work[0];
  xfade_work[0] = t;
}

void mix_apply_xfade_gens() { xfade_work[0] = cross_fade; }

void mix_tick(int32_t elapsed_ms) { src_tick_all(elapsed_ms); }
void mix_input_reset() {}
void mix_input_to_row(int32_t) {}
void fader_mode_input(int32_t) {}
void mix_key_input(const void*) {}

// Rows not rendered in this pass are rendered here (all of them in render mode 0); then fader 1
// mixes rows 0 and 1 into the master frame, which becomes the output frame.
void mix_frame(int32_t) {
  for (int r = 0; r < 4; ++r) {
    if (row_done[r]) continue;
    if (!channel_buffers[r][0]) continue;
    mix_channel_swap(r);
    src_row_render(r, &channel_buffers[r][0]);
    row_done[r] = 1;
  }
  uint32_t* out = frame_pool.frame_output;
  uint32_t* master = frame_pool.frame_main;
  if (!out || !master || !channel_buffers[0][0] || !channel_buffers[1][0]) return;
  size_t bytes = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
  std::memcpy(master, channel_buffers[0][0], bytes);
  int32_t level = cross_fade < 0 ? 0 : cross_fade > 255 ? 255 : cross_fade;
  if (level) mix_blend_frames(master, channel_buffers[1][0], level, -1);
  std::memcpy(out, master, bytes);
}

// GAPPER: one picture held per period of N frames (the period's first frame, or the average
// of its frames), shown through the period after it from the stage's two held buffers.
#include <cstring>

#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/pe_fx_retro.h"

namespace {
// The frame adder works on pixel pairs; an odd frame's last pixel is added here.
void add_last_pixel(uint32_t* held, uint32_t px, int32_t level) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const uint32_t v = ((*held >> s) & 255) + ((((px >> s) & 255) * static_cast<uint32_t>(level)) >> 7);
    out |= (v > 255 ? 255 : v) << s;
  }
  *held = out;
}
}  // namespace

void pe_gapper_process(source_ctx* ctx) {
  uint32_t** frame = ctx->frame;
  if (!frame || !*frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  if (stage < 0 || stage > 3) return;
  if (b->gapper_period != b->gapper_frames) b->gapper_frames = b->gapper_period;
  if (b->gapper_frames < 2 || b->gapper_frames > 64) b->gapper_frames = b->gapper_period = 8;
  const int32_t N = b->gapper_frames;
  int32_t c = b->gapper_count;
  // A shorter period can leave the count at 2N or beyond, which names no buffer: restart.
  if (c >= 2 * N) {
    c = 0;
    b->gapper_count = 0;
    b->gapper_primed = 0;
  }
  const int32_t k = c / N, r = c % N;
  uint32_t* held = pe_stage_frame(pe_gapper_bufs[stage][k]);
  uint32_t* shown = pe_stage_frame(pe_gapper_bufs[stage][1 - k]);
  if (!held || !shown) return;
  const int64_t px = static_cast<int64_t>(screen_width) * screen_height;
  if (b->gapper_xfd) {
    if (r == 0) std::memset(held, 0, static_cast<size_t>(px) * 4);
    mix_add_frames(held, *frame, 128 / N, px);
    if (px & 1) add_last_pixel(held + px - 1, (*frame)[px - 1], 128 / N);
  } else if (r == 0) {
    std::memcpy(held, *frame, static_cast<size_t>(px) * 4);
  }
  b->gapper_count = static_cast<uint8_t>((c + 1) % (2 * N));
  if (b->gapper_primed) std::memcpy(*frame, shown, static_cast<size_t>(px) * 4);
  else if (b->gapper_count == 0) b->gapper_primed = 1;
  if (r == 0) b->gapper_period = b->gapper_frames;
}

// While off the predicate keeps the period in step with the frame count.
bool pe_gapper_active(const pe_settings* b) {
  if (!b->gapper) const_cast<pe_settings*>(b)->gapper_period = b->gapper_frames;
  return b->gapper != 0;
}

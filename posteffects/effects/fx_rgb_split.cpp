// RGB SPLIT: blue, green and red moved by three offsets with wrap-around; the level scales the
// offsets, rotates them from channel to channel, or both.
#include "core/midi_controls.h"
#include "core/mem.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/channel_split.h"
#include "gfx/pe_kernels.h"

namespace {
struct slot {
  int64_t x, y;
};

slot lerp(slot a, slot b, int64_t t) { return {a.x + (b.x - a.x) * t / 127, a.y + (b.y - a.y) * t / 127}; }

void pair_gen(pe_settings* blk, int32_t stage, slot* s, uint8_t code) {
  int32_t x = static_cast<int32_t>(s->x), y = static_cast<int32_t>(s->y);
  if (code == 75) {
    midi_touchpad_param(stage, &x, 76, -96, 96);
    midi_touchpad_param(stage, &y, 77, -96, 96);
  } else {
    gen_apply_pair(&x, &y, blk->pe_gen_set, code, -96, 96, -96, 96, 1);
  }
  *s = {x, y};
}
}  // namespace

void pe_rgb_split_process(source_ctx* ctx) {
  uint32_t** frame = ctx->frame;
  if (!frame || !*frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  uint32_t*& work = pe_work_frame(stage);
  if (!work || work == *frame) return;
  // Only generators 1..6 move the level: no touch-pad, and pair codes add nothing.
  const uint8_t g = b->rgb_split_level_gen;
  int64_t L = b->rgb_split_level;
  if (g >= 1 && g <= 6) L = gen_apply(static_cast<int32_t>(L), &b->pe_gen_set[g - 1], 0, 127, 0);
  L = L < 0 ? 0 : L > 127 ? 127 : L;
  const slot P[3] = {{b->rgb_split_rx, b->rgb_split_ry}, {b->rgb_split_gx, b->rgb_split_gy}, {b->rgb_split_bx, b->rgb_split_by}};
  slot s[3] = {P[0], P[1], P[2]};  // red, green, blue
  if (b->rgb_split_level_type != 0) {
    const int64_t c = 3 * L, k = c / 128, t = c - 128 * k;
    for (int i = 0; i < 3; ++i) s[i] = lerp(P[(i + k) % 3], P[(i + k + 1) % 3], t);
  }
  const int64_t S = (b->rgb_split_level_type == 0 || b->rgb_split_level_type == 2) ? L : 127;
  pair_gen(b, stage, &s[0], b->rgb_split_r_gen);
  pair_gen(b, stage, &s[1], b->rgb_split_g_gen);
  pair_gen(b, stage, &s[2], b->rgb_split_b_gen);
  // Blue, green, red; the kernel brings any shift into the frame by a true modulo.
  int32_t dx[3], dy[3];
  for (int i = 0; i < 3; ++i) {
    dx[2 - i] = static_cast<int32_t>(s[i].x * S / 127);
    dy[2 - i] = static_cast<int32_t>(s[i].y * S / 127);
  }
  pe_rgb_split_shift(work, *frame, dx, dy);
  mem_swap_ptr(*frame, work);
}

bool pe_rgb_split_active(const pe_settings* b) { return b->rgb_split != 0; }

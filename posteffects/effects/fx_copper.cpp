// COPPER: the column or row at a distance from an edge smeared out to that edge, flat or
// shaded to black. "all" draws both pairs of sides, left and right then top and bottom.
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/effects/pe_fx_retro.h"

namespace {
// Fills columns 0 to n - 1 from column n, which lies outside the filled span and so keeps its own
// colour.
void left(uint32_t* F, int64_t W, int64_t H, int64_t n, int32_t s) {
  if (n < 1) return;
  for (int64_t y = 0; y < H; ++y) mix_fill_ramp(F + y * W, F[y * W + n], n, s);
}
// Mirror of left: the source is column W - n - 1. The shade argument is 2 here against 1 on the
// left, and 0 on both when shading is off.
void right(uint32_t* F, int64_t W, int64_t H, int64_t n, int32_t s) {
  if (n < 1) return;
  for (int64_t y = 0; y < H; ++y) mix_fill_ramp(F + y * W + W - n, F[y * W + W - n - 1], n, 2 * s);
}
void top(uint32_t* F, int64_t W, int64_t, int64_t n, int32_t s) {
  if (n >= 1) mix_fill_rows_ramp(F, F + n * W, static_cast<int32_t>(n), s);
}
void bottom(uint32_t* F, int64_t W, int64_t H, int64_t n, int32_t s) {
  if (n >= 1) mix_fill_rows_ramp(F + (H - n) * W, F + (H - n - 1) * W, static_cast<int32_t>(n), 2 * s);
}
}  // namespace

void pe_copper_process(source_ctx* ctx) {
  uint32_t** frame = ctx->frame;
  if (!frame || !*frame) return;
  pe_settings* b = pe_block(ctx);
  const int64_t L = pe_mod_value(b, pe_stage(ctx), &b->copper_level, b->copper_level_gen, 0, 255);
  const int64_t W = screen_width, H = screen_height;
  if (L <= 0 || W < 2 || H < 2) return;
  const int32_t s = b->copper_shade ? 1 : 0;
  uint32_t* F = *frame;
  // One side can cover all but its source line: with W = 640, level 128 gives 320 columns and 255
  // gives 639.
  const int64_t nw = L * (W - 1) / 255, nh = L * (H - 1) / 255;
  // Paired sides stop short of the middle so neither overwrites the other's source: at W = 640 and
  // level 255, left fills 0..318 from 319 and right fills 321..639 from 320.
  const int64_t hw = L * (W / 2 - 1) / 255, hh = L * (H / 2 - 1) / 255;
  switch (b->copper_type) {
    case 0: left(F, W, H, nw, s); break;
    case 1: right(F, W, H, nw, s); break;
    case 2: top(F, W, H, nh, s); break;
    case 3: bottom(F, W, H, nh, s); break;
    case 4:
      // Order matters: top and bottom smear rows that the sides have already changed, so they
      // decide the corners.
      left(F, W, H, hw, s);
      right(F, W, H, hw, s);
      top(F, W, H, hh, s);
      bottom(F, W, H, hh, s);
      break;
    case 5:
      left(F, W, H, hw, s);
      right(F, W, H, hw, s);
      break;
    case 6:
      top(F, W, H, hh, s);
      bottom(F, W, H, hh, s);
      break;
    default: break;
  }
}

// A generator alone keeps the effect active at level 0; process still returns early when the
// resulting level is 0.
bool pe_copper_active(const pe_settings* b) {
  return b->copper && (b->copper_level != 0 || b->copper_level_gen != 0);
}

// GRAP MAP: a fader map coloured through a gradient of the low and high colours (repeated over
// the interval, shaped by the wave type) and blended into the frame by one of the ten modes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/rng.h"
#include "mixer/xfade/fader_map_writes.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_blend.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/pe_colour.h"

namespace {
// A generator 1..6 added and clamped; other codes (none, pair codes) leave the value.
int32_t gen_only(pe_settings* b, int32_t v, uint8_t g, int32_t lo, int32_t hi) {
  return g >= 1 && g <= 6 ? gen_apply(v, &b->pe_gen_set[g - 1], lo, hi, 0) : v;
}
}  // namespace

void pe_grad_table(const pe_settings* b, int32_t n, int32_t p, uint32_t* table) {
  if (n < 1) n = 1;  // the key accepts 0, which the gradient would divide by
  if (n > 256) n = 256;
  const int32_t h = n / 2;
  const int32_t* c = b->grad_color;
  int32_t from[3] = {c[1], c[3], c[5]}, to[3] = {c[0], c[2], c[4]};  // R, G, B
  if (b->grad_map_inv)
    for (int k = 0; k < 3; ++k) std::swap(from[k], to[k]);
  int32_t m = (p < 0 ? 0 : p) % n;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t t = m + 1;
    int32_t o = t;
    switch (b->grad_interval_type) {
      case 1: o = t < h ? 2 * m + 2 : std::max(0, n + 2 * h - (2 * m + 2)); break;
      case 2: o = static_cast<int32_t>(std::sin(t * 6.283185306 / n) * h) + h; break;
      case 3: o = t < h ? 0 : n; break;
      case 4: o = eng_rand() % n; break;
      default: break;
    }
    uint32_t px = 0;
    for (int k = 0; k < 3; ++k) {
      int32_t v = from[k] + o * (to[k] - from[k]) / n;
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      px |= static_cast<uint32_t>(v) << (16 - 8 * k);
    }
    table[i] = px;
    m = t % n;
  }
}

void pe_grad_map_process(source_ctx* ctx) {
  uint32_t* f = pe_fx_frame(ctx);
  pe_settings* b = pe_block(ctx);
  if (!f || !b) return;
  const int32_t stage = pe_stage(ctx);
  // A snap of this stage earlier in the pipeline is already what it reads.
  const uint8_t* plane = fader_map_read_plane(fader_map_slot_stage(stage), b->grad_map_pic);
  uint32_t*& work = pe_work_frame(stage);
  if (!plane || !work) return;
  const int32_t n = gen_only(b, b->grad_interval < 1 ? 1 : b->grad_interval, b->grad_interval_gen, 1, 256);
  const int32_t p = gen_only(b, b->grad_interval_pos, b->grad_interval_pos_gen, 0, 255);
  uint32_t table[256];
  pe_grad_table(b, n, p, table);
  pe_palette_plane(work, plane, table, -1);
  const int32_t L = pe_mod_value(b, stage, &b->grad_map_level, b->grad_map_level_gen, 0, 255);
  if (L == 0) return;
  pe_blend_frames(stage, ctx->frame, &work, &pe_work_frame2(stage), b->grad_map_fader, L, b->grad_map_level_dir);
}

bool pe_grad_map_active(const pe_settings* b) { return b->grad_map != 0; }

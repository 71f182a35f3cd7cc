// LENS/TWIRL: a 440 x 440 square around the mouse warped through the stage's lens or twirl map.
#include <cstring>

#include "core/mem.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/warp_maps.h"
#include "gfx/pe_kernels.h"

void pe_lens_twirl_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t w = screen_width, h = screen_height, side = pe_lens_side;
  // The square lives in the work frames: never at a size they cannot hold it.
  if (stage < 0 || stage > 3 || !pe_fits_lens || static_cast<int64_t>(w) * (h + 1) < pe_lens_pixels) return;
  uint32_t* frame = *ctx->frame;
  uint32_t* sq = pe_work_frame(stage);
  uint32_t* out = pe_work_frame2(stage);
  const int32_t* map;
  if (b->lens_or_twirl == 0) {
    if (lens_level != pe_lens_built[stage]) {
      pe_lens_map_build(stage, 4.0f * (static_cast<float>(lens_level) / 255.0f));
      pe_lens_built[stage] = lens_level;
    }
    map = pe_lens_map[stage];
  } else {
    if (twirl_level != pe_twirl_built[stage]) {
      pe_twirl_map_build(stage, 4.0f * (1.0f - static_cast<float>(twirl_level) / 128.0f));
      pe_twirl_built[stage] = twirl_level;
    }
    map = pe_twirl_map[stage];
  }
  if (!frame || !sq || !out || !map) return;
  // Without an input record the square sits at the frame centre.
  const int32_t mx = ctx->input ? ctx->input->mouse_x : w / 2;
  const int32_t my = ctx->input ? ctx->input->mouse_y : h / 2;
  const int32_t left = mx - side / 2, top = my - side / 2;
  // Frame columns of the square that lie in the frame.
  const int32_t c0 = left < 0 ? -left : 0;
  const int32_t c1 = left + side > w ? w - left : side;
  std::memset(sq, 0, static_cast<size_t>(pe_lens_pixels) * 4);
  for (int32_t r = 0; r < side; ++r) {
    const int32_t y = top + r;
    if (y < 0 || y >= h || c1 <= c0) continue;
    std::memcpy(sq + r * side + c0, frame + static_cast<int64_t>(y) * w + left + c0, static_cast<size_t>(c1 - c0) * 4);
  }
  for (int32_t k = 0; k < pe_lens_pixels; ++k) out[k] = sq[map[k]];
  for (int32_t r = 0; r < side; ++r) {
    const int32_t y = top + r;
    if (y < 0 || y >= h || c1 <= c0) continue;
    std::memcpy(frame + static_cast<int64_t>(y) * w + left + c0, out + r * side + c0, static_cast<size_t>(c1 - c0) * 4);
  }
}

bool pe_lens_twirl_active(const pe_settings* b) { return b->lens_twirl && pe_fits_lens; }

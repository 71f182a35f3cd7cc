// block_move: the old picture is cut into 40 x 30 blocks whose windows drift outward in eight
// directions, fading, with black outlines.
#include <cstring>

#include "core/bands.h"
#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"

uint8_t mix_block_dirs[1200];
const int8_t mix_block_offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                        {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

namespace {
using alpha_row = void (*)(uint32_t*, const uint32_t*, int32_t, int, uint32_t);

// gfx_blit with source alpha and no tint, the colour-table check made once a frame instead of
// once a block: blocks are too small for the blit's own fast-path threshold.
void blit_window(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image& img,
                 uint8_t opacity, alpha_row row) {
  blit_rect r;
  if (!blit_clip(x, y, w, h, &img, x, y, &r)) return;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(img.pixels);
  for (int32_t j = 0; j < r.h; ++j)
    row(dst + (int64_t{r.y} + j) * screen_width + r.x,
        src + (int64_t{r.sy} + j) * img.width + r.sx, r.w, opacity, 0);
}
}  // namespace

void mix_trans_block_move_init(uint32_t* snapshot) {
  for (uint8_t& d : mix_block_dirs) d = static_cast<uint8_t>(gfx_rand() % 8);
  if (!snapshot || trans_frame_pixels() <= 0) return;
  mix_tint(snapshot, 0x00E0E0E0u);
  image img = trans_frame_image(snapshot);
  img_set_alpha(&img, 255);
}

void mix_trans_block_move(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                          int32_t elapsed, int32_t duration, int32_t param) {
  const int64_t n = trans_frame_pixels();
  if (!dst || !snapshot || !current || n <= 0 || duration <= 0) return;
  const int32_t W = screen_width, H = screen_height;
  int64_t travel = int64_t{param} * elapsed / duration;
  // Past this every window has left the frame; the cap keeps the coordinates small.
  const int64_t far = int64_t{W} + H + 64;
  if (travel > far) travel = far;
  if (travel < -far) travel = -far;
  const int32_t t = static_cast<int32_t>(travel);
  const int32_t bw = W / 40, bh = H / 30;
  const uint8_t opacity = static_cast<uint8_t>(255 - mix_transition_level(elapsed, duration));
  const int32_t line_opacity = opacity >> 1;
  static const uint8_t black[3] = {0, 0, 0};
  bands_copy_pixels(dst, current, n);
  const image img = trans_frame_image(snapshot);
  if (!coltab) return;
  const alpha_row row =
      coltab_rows_follow_formula(0, 128) ? blit_row_alpha_fast : blit_row_alpha_ref;
  for (int32_t r = 0; r < 30; ++r)
    for (int32_t c = 0; c < 40; ++c) {
      const int8_t* o = mix_block_offsets[mix_block_dirs[40 * r + c] & 7];
      const int32_t x = c * bw + o[0] * t, y = r * bh + o[1] * t;
      if (bw > 0 && bh > 0) blit_window(dst, x, y, bw, bh, img, opacity, row);
      gfx_line_aa(dst, x, y - 1, x + bw, y - 1, black, line_opacity, 0);
      gfx_line_aa(dst, x - 1, y - 1, x - 1, y + bh + 1, black, line_opacity, 0);
    }
}

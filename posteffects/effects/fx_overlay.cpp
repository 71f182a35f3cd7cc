// OVERLAY: a picture of the overlay list, centred and moved, drawn with its own alpha (mode
// alfa) or blended into the frame by one of the ten modes.
#include "core/midi_controls.h"
#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "gfx/imgcache.h"
#include "gfx/raster.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/fx_common.h"
#include "posteffects/effects/pe_blend.h"
#include "posteffects/effects/pe_fx.h"

namespace {
// The picture step 0..n + 1 of the picture generator.
int32_t picture_step(pe_settings* b, int32_t stage) {
  const uint8_t g = b->overlay_pic_len_gen;
  const int32_t n = b->overlay_pic_len;
  if (g == 0 || n == 0) return 0;
  int32_t s = 0;
  if (midi_touchpad_param(stage, &s, g, 0, n + 1)) return s;
  if (g >= 1 && g <= 6) s = gen_apply(0, &b->pe_gen_set[g - 1], 0, n + 1, 1);
  return s;
}
}  // namespace

image* pe_overlay_picture(pe_settings* b, int32_t stage) {
  const int32_t count = pe_overlay_count;
  if (count <= 0) return nullptr;
  // The selection plus the step can run past the list: it wraps round.
  int64_t i = (static_cast<int64_t>(b->overlay_pic) + picture_step(b, stage)) % count;
  if (i < 0) i += count;
  return imgcache_get(pe_overlay_list[i]);
}

void pe_overlay_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  uint32_t* f = pe_fx_frame(ctx);
  const int32_t s = pe_stage(ctx);
  if (!f || !b || s > 3) return;
  const image* pic = pe_overlay_picture(b, s);
  if (!pic || !pic->pixels) return;
  int32_t ox = 0, oy = 0;
  pe_mod_pair(b, s, &b->overlay_pos_x, &b->overlay_pos_y, b->overlay_pos_gen, -9999, 9999, -9999, 9999, &ox, &oy);
  const int32_t x = ((screen_width - pic->width) >> 1) + ox;
  const int32_t y = ((screen_height - pic->height) >> 1) + oy;
  const int32_t L = pe_mod_value(b, s, &b->overlay_level, b->overlay_level_gen, 0, 255);
  if (L == 0) return;
  const bool grey = pic->kind == 1;
  if (b->overlay_fader == 10) {
    if (grey) gfx_blit_grey8_alpha(f, x, y, -1, -1, pic, 0, 0, L);
    else gfx_blit(f, x, y, -1, -1, pic, 0, 0, 1, 0, static_cast<uint8_t>(L));
    return;
  }
  uint32_t*& work = pe_work_frame(s);
  if (!work) return;
  gfx_clear(work);
  if (grey) gfx_blit_grey8(work, x, y, -1, -1, pic, 0, 0);
  else gfx_blit_copy(work, x, y, -1, -1, pic, 0, 0);
  pe_blend_frames(s, ctx->frame, &work, &pe_work_frame2(s), b->overlay_fader, L, b->overlay_level_dir);
}

bool pe_overlay_active(const pe_settings* b) { return b->overlay != 0; }

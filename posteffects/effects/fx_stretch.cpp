// STRETCH: the frame drawn as a textured quadrilateral whose sides move in or out.
#include "core/mem.h"
#include "gfx/model.h"
#include "gfx/raster.h"
#include "gfx/texture_tri.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "gfx/pe_kernels.h"

// Exchanges the frame with the work frame, clears the target and draws the old picture back as two
// textured triangles. The modulated level sets how far the four corners move from the screen
// corners, and the type chooses the axis and which corners move together.
void pe_stretch_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  const int32_t w = screen_width, h = screen_height;
  if (!pe_work_frame(pe_stage(ctx))) return;
  pe_exchange(ctx);
  image pic = pe_work_image(stage);
  gfx_clear(*ctx->frame);
  // Level 128 is neutral: 148 gives f = 20 and 108 gives -20, which reverses the movement.
  const int32_t f = pe_mod_value(b, stage, &b->stretch_level, b->stretch_level_gen, 0, 255) - 128;
  vertex v[4]{};
  const int32_t xs[4] = {0, w - 1, 0, w - 1}, ys[4] = {0, 0, h - 1, h - 1};
  for (int i = 0; i < 4; ++i) {
    v[i].sx = xs[i];
    v[i].sy = ys[i];
    v[i].tz = 1.0f;
    // The low bit of i is the column and the high bit the row, so corner 2 gets u = 0, v = 1.
    v[i].u = static_cast<float>(i & 1);
    v[i].v = static_cast<float>(i >> 1);
  }
  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  switch (b->stretch_type) {
    // With w = 640 and f = 20 the left side goes to -20 and the right to 659.
    case 0: v[0].sx -= f, v[2].sx -= f, v[1].sx += f, v[3].sx += f; break;
    case 1: v[0].sy -= f, v[1].sy -= f, v[2].sy += f, v[3].sy += f; break;
    // Top and bottom edges slide in opposite directions, which slants the picture.
    case 2: v[0].sx -= f, v[1].sx -= f, v[2].sx += f, v[3].sx += f; break;
    default: v[1].sy -= f, v[3].sy -= f, v[0].sy += f, v[2].sy += f; break;
  }
  // Both triangles share the diagonal from corner 1 to corner 2, so together they cover the
  // quadrilateral.
  face f1{}, f2{};
  f1.a = &v[0], f1.b = &v[1], f1.c = &v[2], f1.texture = &pic;
  f2.a = &v[1], f2.b = &v[3], f2.c = &v[2], f2.texture = &pic;
  r3d_draw_face_textured(*ctx->frame, stage, &f1, 0);
  r3d_draw_face_textured(*ctx->frame, stage, &f2, 0);
}

bool pe_stretch_active(const pe_settings* b) {
  return b->stretch && (b->stretch_level != 128 || b->stretch_level_gen);
}

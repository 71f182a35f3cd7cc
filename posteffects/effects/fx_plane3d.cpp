// 3D PLANE: the frame shown as a plane turned in 3D and projected with perspective.
#include "core/midi_controls.h"
#include "core/mem.h"
#include "gfx/raster.h"
#include "mixer/param_gen.h"
#include "posteffects/effects/pe_fx_geom.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/plane3d.h"
#include "gfx/pe_kernels.h"

// Exchanges the frame with the stage's work frame, clears the new target and has the kernel draw
// the old picture into it, turned by three angles of which a generator can drive one.
void pe_plane3d_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  if (stage < 0 || stage > 3 || !pe_fits_plane3d || screen_height > screen_width || !*ctx->frame || !pe_work_frame(stage)) return;
  // The exchange comes before the clear, which would otherwise wipe the picture about to be drawn.
  pe_exchange(ctx);
  gfx_clear(*ctx->frame);
  image pic = pe_work_image(stage);
  int32_t a[3] = {b->plane3d_angle_x, b->plane3d_angle_y, b->plane3d_angle_z};
  const uint8_t g = b->plane3d_angle_gen;
  // A control value of 3 or more falls to the z angle, which keeps the index inside the array.
  int32_t& m = a[b->plane3d_angle_control < 3 ? b->plane3d_angle_control : 2];
  // The touch pad writes the copy only: the stored angle stays.
  if (g == 76 || g == 77) midi_touchpad_param(stage, &m, g, 0, 511);
  else if (g >= 1 && g <= 6) m = gen_apply(m, &b->pe_gen_set[g - 1], 0, 511, 0);
  // 256 is no turn and 512 steps make half a turn: 384 gives 128 / 162.97, about 0.785 radians or
  // 45 degrees.
  auto rad = [](int32_t v) { return static_cast<float>(v - 256) / 162.9746617566972f; };
  const float scale = static_cast<float>(b->plane3d_scale) * (1.0f / 64.0f);
  pe_3dplane_kernel(*ctx->frame, stage, &pic, rad(a[0]), rad(a[1]), rad(a[2]), scale, 5 * b->plane3d_pos_x,
                    5 * b->plane3d_pos_y);
}

bool pe_plane3d_active(const pe_settings* b) { return b->plane3d && pe_fits_plane3d; }

// The order of the master stage after the faders, and the output finishing that ends the
// normal and the solo path: shift, output shader picture, master level, row blanking.
#include <algorithm>
#include <cstring>

#include "core/eng_settings.h"
#include "core/mem.h"
#include "gfx/blitters.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/master/master.h"
#include "mixer/mixer_state.h"
#include "gfx/pe_kernels.h"

uint8_t overlay_on = 0;
image overlay_picture = {};
image output_shader_image{};

void mix_overlay_picture_draw() {
  const image& pic = overlay_picture;
  if (!overlay_on || !pic.pixels || pic.kind != 2 || !frame_pool.frame_output) return;
  gfx_blit_add(frame_pool.frame_output, 560, 20, pic.width, pic.height, &pic, 0, 0);
}

void mix_master_stage(int32_t) {
  const char* name = mix_blur_frame_method();
  const int ran = mix_blur_run(name);
  mix_colour_tables_build();
  mix_colour_apply();
  mix_blur_end(ran);
  mix_time_distort_apply();
  mix_overlay_picture_draw();
}

void mix_output_finish() {
  const int32_t w = screen_width, h = screen_height;
  if (!frame_pool.frame_output || w <= 0 || h <= 0) return;

  const int32_t sx = std::clamp(output_shift_x, 0, w - 1);
  const int32_t sy = std::clamp(output_shift_y, 0, h - 1);
  uint32_t*& work = pe_work_frame(0);
  if ((sx || sy) && work) {
    pe_wrap_shift_copy(work, frame_pool.frame_output, sx, sy);
    mem_swap_ptr(work, frame_pool.frame_output);
  }
  uint32_t* out = frame_pool.frame_output;

  // Only a 32-bit picture of the screen's size is ever multiplied in.
  const image& shader = output_shader_image;
  if (shader.pixels && shader.kind == 2 && shader.width == w && shader.height == h)
    mix_mul_frames(out, reinterpret_cast<const uint32_t*>(shader.pixels));

  const int32_t level = std::clamp(mix_state.mix_master_level, 0, 255);
  if (level != 255) mix_tint(out, static_cast<uint32_t>(level) * 0x010101u);

  if (mix_state.mix_scanline_blank) {
    const int32_t top = std::clamp(mix_state.mix_scanline_blank_top, 0, h);
    const int32_t bottom = std::clamp(mix_state.mix_scanline_blank_bottom, 0, h);
    std::memset(out, 0, static_cast<size_t>(top) * w * 4);
    std::memset(out + static_cast<int64_t>(h - bottom) * w, 0, static_cast<size_t>(bottom) * w * 4);
  }
}

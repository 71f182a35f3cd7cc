// Small-screen set-up shared by the master-stage tests: the screen size, the frames the
// stage reads and writes, and a neutral mixer state; everything is put back afterwards.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "app/engine.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/master/master.h"
#include "mixer/mixer_state.h"
#include "gfx/pe_kernels.h"

namespace mastertest {

// Replaces the globals the master stage works on with small buffers of its own and puts them back
// at the end of the scope. The member initialisers save the old values before the constructor body
// overwrites them, so a test declares the object first and only then fills frames or sets
// mix_state. The helpers below it pack and unpack pixels with blue in the lowest byte and make
// repeatable random frames.
struct small_screen {
  int32_t w0 = screen_width, h0 = screen_height;
  uint32_t* target0 = frame_target;
  uint32_t* output0 = frame_pool.frame_output;
  uint32_t* stage0 = frame_pool.frame_stage[0];
  uint32_t* blur0 = mix_blur_buffer;
  int32_t sx0 = output_shift_x, sy0 = output_shift_y;
  image shader0 = output_shader_image;
  mixer_state state0 = mix_state;
  uint8_t primed0 = mix_blur_primed;
  std::vector<uint32_t> bufs[4];

  small_screen(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
    if (!coltab) gfx_init();
    // One zeroed row more than the screen: 4 x 2 gets 12 pixels, so a test can look below the
    // frame.
    for (auto& b : bufs) b.assign(static_cast<size_t>(w) * (h + 1), 0);
    frame_target = bufs[0].data();
    frame_pool.frame_output = bufs[1].data();
    frame_pool.frame_stage[0] = bufs[2].data();
    mix_blur_buffer = bufs[3].data();
    output_shift_x = output_shift_y = 0;
    output_shader_image = image{};
    std::memset(&mix_state, 0, sizeof mix_state);
    // Zero is not neutral for these two: brightness 0 selects the dark curve and master level 0
    // blacks the output.
    mix_state.brightness = 64;
    mix_state.mix_master_level = 255;
    std::strcpy(mix_state.blur_method, "motion");
    for (auto& h8 : mix_state.blur_method_history) std::strcpy(h8, "motion");
    mix_blur_primed = 0;
  }
  ~small_screen() {
    screen_width = w0;
    screen_height = h0;
    frame_target = target0;
    frame_pool.frame_output = output0;
    frame_pool.frame_stage[0] = stage0;
    mix_blur_buffer = blur0;
    output_shift_x = sx0;
    output_shift_y = sy0;
    output_shader_image = shader0;
    mix_state = state0;
    mix_blur_primed = primed0;
  }
  int64_t n() const { return static_cast<int64_t>(screen_width) * screen_height; }
};

inline uint32_t px(int b, int g, int r, int a = 0) {
  // The cast comes first because a fourth byte of 0x80 or more, shifted by 24, does not fit a
  // signed int.
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
         static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
inline int B(uint32_t p) { return p & 255; }
inline int G(uint32_t p) { return (p >> 8) & 255; }
inline int R(uint32_t p) { return (p >> 16) & 255; }
inline int A(uint32_t p) { return p >> 24; }

inline std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) {
    p = rng();
    // About one pixel in 64 gets white colour bytes and one in 64 black, so the table ends 0 and
    // 255 are reached often.
    if ((p & 63) == 0) p |= 0x00FFFFFFu;
    if ((p & 63) == 1) p &= 0xFF000000u;
  }
  return f;
}

}  // namespace mastertest

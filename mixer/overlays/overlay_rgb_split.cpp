// "rgb_split": two colour channels move apart, one left and one right, by up to 255 pixels.
#include <cstdlib>
#include <cstring>

#include "core/mem.h"
#include "core/rng.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/overlays/overlay_kernels.h"

int32_t overlay_gen_rgb_split_parse(const char* text) {
  if (!text) return 0;
  if (std::strcmp(text, "rnd") == 0) return OVERLAY_RGB_SPLIT_RANDOM;
  return overlay_text_int(text);
}

void overlay_gen_rgb_split(uint32_t* frame, uint32_t*, int32_t level, int32_t param_value) {
  int32_t s;
  int32_t mode = param_value;
  if (mode & OVERLAY_RGB_SPLIT_RANDOM) {
    s = level <= 0 ? 0 : overlay_level_byte(eng_rand() % level);
    mode &= ~OVERLAY_RGB_SPLIT_RANDOM;
  } else {
    s = overlay_level_byte(level);
  }
  static constexpr int chans[3][2] = {{0, 2}, {0, 1}, {1, 2}};  // blue, green, red = 0, 1, 2
  if (mode < 0 || mode > 2) return;
  overlay_rgb_split_rows(frame, screen_width, screen_height, s, chans[mode][0], chans[mode][1]);
}

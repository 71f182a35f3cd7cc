#include "console/mixer_art.h"

#include <cstring>

#include "gui/art_pixels.h"
#include "mixer/master/master.h"

namespace {
// Row y shows the hue-wheel entry of the values whose bar level is 31 - y.
void hue_strip(image* p) {
  for (int32_t y = 0; y < p->height; ++y) {
    const int32_t level = p->height - 1 - y;
    const mix_rgb c = mix_hue_palette[(level * 256 / p->height + 4) & 255];
    gui_art_fill(p, 0, y, p->width, 1, uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
  }
}
}  // namespace

const gui_art_entry gui_mixer_art[2] = {
    {"wmix_ccol.tga", 40, 32, hue_strip, 0},
    {"wmix_keycl.tga", 16, 32, hue_strip, 0},
};

int gui_mixer_art_load(const char* name, image* pic) {
  for (const gui_art_entry& a : gui_mixer_art)
    if (std::strcmp(a.name, name) == 0) return gui_art_load_as(name, &a, pic);
  // Not one of the mixer's pictures: nothing is read.
  img_free(pic);
  *pic = image{};
  return 0;
}

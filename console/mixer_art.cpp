#include "console/mixer_art.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "gfx/picture.h"
#include "mixer/master/master.h"

namespace {
// Row y shows the hue-wheel entry of the values whose bar level is 31 - y.
void hue_strip(image* p) {
  auto* px = reinterpret_cast<uint32_t*>(p->pixels);
  for (int32_t y = 0; y < p->height; ++y) {
    const int32_t level = p->height - 1 - y;
    const mix_rgb c = mix_hue_palette[(level * 256 / p->height + 4) & 255];
    for (int32_t x = 0; x < p->width; ++x)
      px[int64_t{y} * p->width + x] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  }
}
}  // namespace

const gui_art_entry gui_mixer_art[2] = {
    {"wmix_ccol.tga", 40, 32, hue_strip, 0},
    {"wmix_keycl.tga", 16, 32, hue_strip, 0},
};

int gui_mixer_art_load(const char* name, image* pic) {
  const gui_art_entry* e = nullptr;
  for (const gui_art_entry& a : gui_mixer_art)
    if (std::strcmp(a.name, name) == 0) e = &a;
  img_free(pic);
  *pic = image{};
  if (!e) return 0;
  char path[160];
  std::snprintf(path, sizeof path, "sormandelix/gui/%s", name);
  const bool loaded = img_load(path, pic, -1, -1) == 0 && pic->pixels;
  if (loaded && pic->kind == 2 && pic->width == e->w && pic->height == e->h) return 1;
  if (loaded) log_msg("> gui < %s is %dx%d, not %dx%d", path, pic->width, pic->height, e->w, e->h);
  img_free(pic);
  *pic = image{};
  gui_art_make(*e, pic);
  return 0;
}

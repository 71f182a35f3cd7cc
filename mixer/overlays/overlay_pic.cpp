// "pic": a picture of the image cache laid over the frame by its own alpha, optionally tinted.
#include <cstdio>
#include <cstring>

#include "gfx/blit.h"
#include "gfx/imgcache.h"
#include "mixer/overlays/overlay_gen.h"

int32_t overlay_gen_pic_parse(const char* text) {
  char name[128];
  std::snprintf(name, sizeof name, "%s", text ? text : "");
  uint32_t colour = 0;
  // A text that begins with the marker is a picture name, not a colour.
  if (char* mark = std::strstr(name, "+col:"); mark && mark != name) {
    *mark = 0;
    for (const char* p = mark + 5;; ++p) {
      const char c = *p;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      colour = colour << 4 | static_cast<uint32_t>(d);
    }
  }
  overlay_gen_pic_image = imgcache_find(name);
  return static_cast<int32_t>(colour & 0xFFFFFF);
}

void overlay_gen_pic(uint32_t* frame, uint32_t*, int32_t level, int32_t param_value) {
  // The cache also holds 8-bit pictures (grey files, picblur and alfapic pictures); the
  // blitter reads four bytes a pixel, so only 32-bit ones are drawn.
  const image* pic = overlay_gen_pic_image;
  if (!pic || pic->kind != 2 || !pic->pixels) return;
  gfx_blit(frame, 0, 0, -1, -1, pic, 0, 0, 1,
           static_cast<uint32_t>(param_value) & 0xFFFFFF,
           static_cast<uint8_t>(overlay_level_byte(level)));
}

// GIF files composed into full frames: every frame must be the screen's size with a pixel
// block ASan can walk, the table null after the last valid frame.
#include <cstddef>
#include <cstdint>

#include "gfx/gif.h"
#include "gfx/gif_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gif_file* f = gif_load_mem(data, static_cast<int64_t>(size));
  if (!f) return 0;
  int64_t images = 0;
  for (int32_t i = 0; i < f->block_count; ++i) images += f->blocks[i]->image != nullptr;
  // Large screens times many images only measure allocation speed; the limits are tested.
  const int64_t bytes = int64_t{f->screen->width} * f->screen->height * 4 * images;
  if (bytes <= (int64_t{1} << 26)) {
    int32_t n = -1;
    image** frames = gif_to_frames(&n, f);
    if (n < 0 || n > images || (frames && frames[n])) __builtin_trap();
    volatile uint32_t sink = 0;
    for (int32_t k = 0; k < n; ++k) {
      const image* fr = frames[k];
      if (!fr || fr->kind != 2 || fr->width != f->screen->width ||
          fr->height != f->screen->height)
        __builtin_trap();
      const int64_t last = int64_t{fr->width} * fr->height * 4 - 1;
      sink = sink + fr->pixels[0] + fr->pixels[last];
    }
    gif_frames_free(frames, n);
  }
  gif_file_free(f);
  return 0;
}

/*
 * Turns a parsed GIF into full-size 32-bit frames, one for each image block converted.
 * gif_to_frames walks the blocks in file order, remembering the latest extension and the last
 * finished frame. gif_image_to_frame copies that frame as a base and draws the image's rectangle
 * over it through a colour lookup. Each frame thus depends on the one before, so conversion stops
 * at the first failure and the frames already made are returned.
 */
#include "gfx/gif_frames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/log.h"
#include "gfx/gif_frames_kernels.h"

namespace {
constexpr int32_t kLabelGraphicControl = 249;

// Gives the transparent palette index, or -1, which no 8-bit pixel can equal. Only a graphic
// control extension whose first sub-block is exactly 4 bytes counts: bytes 1, 0, 0, 7 give 7,
// while 0, 0, 0, 7 give -1.
int32_t transparent_index(const gif_extension* ext) {
  if (!ext || ext->label != kLabelGraphicControl || ext->count < 1 || !ext->data) return -1;
  const gif_subblock* sub = ext->data[0];
  if (!sub || sub->length != 4 || !sub->bytes) return -1;
  return (sub->bytes[0] & 1) ? sub->bytes[3] : -1;
}

// The image's own table wins; an empty one falls back to the screen's. The entries decide, not the
// has_table flags.
const gif_palette* colour_table(const gif_image* img, const gif_screen* screen) {
  if (img->palette && img->palette->count > 0 && img->palette->entries) return img->palette;
  if (screen->palette && screen->palette->count > 0 && screen->palette->entries)
    return screen->palette;
  return nullptr;
}

void frame_delete(image* f) {
  if (!f) return;
  img_free(f);
  delete f;
}
}  // namespace

image* gif_image_to_frame(const gif_image* img, const gif_extension* extension,
                          const gif_screen* screen, const image* previous) {
  if (!img || !screen) return nullptr;
  const gif_palette* pal = colour_table(img, screen);
  if (!pal) return nullptr;
  const int32_t transparent = transparent_index(extension);

  const int32_t w = screen->width, h = screen->height;
  if (w < 1 || h < 1 || w > kGifMaxSide || h > kGifMaxSide) {
    log_msg("gif alloc error %d %d", w, h);
    return nullptr;
  }
  image* f = new (std::nothrow) image{};
  if (!f) {
    log_msg("gif alloc error");
    return nullptr;
  }
  if (!img_alloc32(f, w, h)) {
    log_msg("gif alloc error %d %d", w, h);
    delete f;
    return nullptr;
  }
  uint32_t* px = reinterpret_cast<uint32_t*>(f->pixels);
  // The copy needs a 32-bit frame of the same size, since its length is taken from the new frame.
  if (previous && previous->pixels && previous->kind == 2 && previous->width == w &&
      previous->height == h)
    std::memcpy(px, previous->pixels, static_cast<size_t>(img_bytes(f)));

  // Indices past the table read opaque black instead of memory beyond it.
  uint32_t colours[256];
  const int32_t n = std::min<int32_t>(pal->count, 256);
  for (int32_t c = 0; c < 256; ++c) {
    colours[c] = 0xFF000000u;
    if (c < n) {
      const gif_colour& e = pal->entries[c];
      colours[c] |= static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue;
    }
  }

  // An image without pixels still yields a frame, showing just the base.
  if (!img->rows || img->width < 1 || img->height < 1) return f;
  // Clip the image rectangle to the frame.
  const int64_t left = img->left, top = img->top;
  // With left -3, width 10 and a screen 100 wide, x0 is 0 and x1 is 7, and drawing starts at row +
  // 3. The 64-bit sums cannot overflow for large offsets.
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + img->width, w);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + img->height, h);
  if (x0 >= x1 || y0 >= y1) return f;
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = img->rows[y - top];
    if (!row) continue;
    gif_row_draw_fast(px + y * w + x0, row + (x0 - left), static_cast<int32_t>(x1 - x0), colours,
                      transparent);
  }
  return f;
}

image** gif_to_frames(int32_t* count, const gif_file* file) {
  *count = 0;
  if (!file || !file->screen || (file->block_count > 0 && !file->blocks)) return nullptr;
  int32_t images = 0;
  for (int32_t i = 0; i < file->block_count; ++i)
    if (file->blocks[i] && file->blocks[i]->image) ++images;
  // One spare slot keeps the table null-terminated however far the conversion gets.
  image** frames = static_cast<image**>(std::calloc(static_cast<size_t>(images) + 1, sizeof(image*)));
  if (!frames) return nullptr;

  // Computed in 64 bits because the sides are range-checked only later, in gif_image_to_frame.
  const int64_t frame_bytes = static_cast<int64_t>(file->screen->width) * file->screen->height * 4;
  int64_t bytes_left = kGifMaxFrameBytes;
  const gif_extension* governing = nullptr;
  const image* previous = nullptr;
  int32_t made = 0;
  for (int32_t i = 0; i < file->block_count; ++i) {
    const gif_block* b = file->blocks[i];
    if (!b) continue;
    if (!b->image) {
      // An extension of another label also takes this place, and transparent_index then answers -1
      // for it.
      if (b->extension) governing = b->extension;
      continue;
    }
    // Tested before allocating, so the frames returned together stay within kGifMaxFrameBytes.
    if (frame_bytes > bytes_left) {
      log_msg("gif alloc error %d %d", file->screen->width, file->screen->height);
      break;
    }
    image* f = gif_image_to_frame(b->image, governing, file->screen, previous);
    if (!f) break;
    bytes_left -= frame_bytes;
    frames[made++] = f;
    // Borrowed from the table, so no frame may be freed while the loop runs.
    previous = f;
  }
  *count = made;
  return frames;
}

void gif_frames_free(image** frames, int32_t count) {
  if (!frames) return;
  // Frames come from new and the table from calloc, hence the two ways of releasing them. Here
  // count is the number gif_to_frames stored, not the number of image blocks.
  for (int32_t i = 0; i < count; ++i) frame_delete(frames[i]);
  std::free(frames);
}

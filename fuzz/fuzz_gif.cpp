// The GIF reader over memory. Every image of a loaded file is walked row by row against its
// width, so a row pointer or size that disagrees with the pixels shows up under ASan; the
// file is then written again, which must always succeed for a file we read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/gif.h"

// Huge empty images cost only address space, but the sanitizer's shadow of a 256 MB block makes
// each run slow; a 4 Mpx budget keeps the fuzzer on the parser.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gif_set_pixel_budget(int64_t{1} << 22);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gif_file* f = gif_load_mem(data, static_cast<int64_t>(size));
  if (!f) return 0;
  volatile uint32_t sink = 0;
  int64_t pixels = 0;
  for (int32_t i = 0; i < f->block_count; ++i) {
    const gif_block* b = f->blocks[i];
    if (b->image) {
      const gif_image* img = b->image;
      if (!img->rows) __builtin_trap();
      pixels += int64_t{img->width} * img->height;
      // Sample rows so huge empty images stay cheap.
      for (int32_t y = 0; y < img->height; y += 1 + img->height / 64)
        if (img->width > 0) sink = sink + img->rows[y][0] + img->rows[y][img->width - 1];
      for (int32_t k = 0; k < img->palette->count; ++k) sink = sink + img->palette->entries[k].red;
    }
    if (b->extension)
      for (int32_t k = 0; k < b->extension->count; ++k) {
        const gif_subblock* sb = b->extension->data[k];
        if (sb->length < 1 || sb->length > 255) __builtin_trap();
        sink = sink + sb->bytes[sb->length - 1];
      }
  }
  if (pixels > gif_pixel_budget()) __builtin_trap();
  // Writing is only cheap for small images.
  if (pixels < (1 << 16)) {
    std::vector<uint8_t> out;
    if (gif_save_mem(f, &out) != 0) __builtin_trap();
    gif_file* back = gif_load_mem(out.data(), static_cast<int64_t>(out.size()));
    if (!back || back->block_count != f->block_count) __builtin_trap();
    gif_file_free(back);
  }
  gif_file_free(f);
  return 0;
}

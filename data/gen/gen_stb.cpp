// stb_image_write, private to the generator (static, so it can't clash with a library copy).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "data/gen/gen_writers.h"

namespace {
// The encoders may call this several times per picture, so it adds to the end; ctx is the caller's
// output buffer.
void append(void* ctx, void* data, int size) {
  auto* out = static_cast<bytes*>(ctx);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

// Rows are tightly packed: the stride is width times channels. On failure the result is empty,
// with partial output dropped.
bytes gen_png(const uint8_t* pixels, int width, int height, int channels) {
  bytes out;
  if (!stbi_write_png_to_func(append, &out, width, height, channels, pixels, width * channels))
    out.clear();
  return out;
}

// Takes three channels per pixel; empty on failure.
bytes gen_bmp(const uint8_t* rgb, int width, int height) {
  bytes out;
  if (!stbi_write_bmp_to_func(append, &out, width, height, 3, rgb)) out.clear();
  return out;
}

// Quality goes from 1 to 100, higher being better and larger.
bytes gen_jpg(const uint8_t* pixels, int width, int height, int channels, int quality) {
  bytes out;
  if (!stbi_write_jpg_to_func(append, &out, width, height, channels, pixels, quality))
    out.clear();
  return out;
}

// Takes three floats per pixel, so values above 1 are kept.
bytes gen_hdr(const float* rgb, int width, int height) {
  bytes out;
  if (!stbi_write_hdr_to_func(append, &out, width, height, 3, rgb)) out.clear();
  return out;
}

/*
 * Builds the whole picture in one buffer, an 18-byte header, 768 bytes of colour map and then the
 * indices, and writes it in a single call.
 */
#include "core/tga_paletted.h"

#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "platform/plat_file.h"

int tga_save_paletted(const char* file_name, const uint8_t* pixels, int32_t width,
                      int32_t height, const uint8_t* palette) {
  const char* name = file_name ? file_name : "";
  // The header holds 16-bit sizes.
  if (!file_name || !pixels || !palette || width < 1 || height < 1 || width > 65535 ||
      height > 65535) {
    log_msg("ERROR (tga_save_paletted) >> bad picture %dx%d for %s", width, height, name);
    return -1;
  }
  // 64-bit, as 65535 x 65535 is 4,294,836,225.
  const int64_t count = int64_t{width} * height;
  const int64_t total = 18 + 768 + count;
  uint8_t* buf = nullptr;
  if (!mem_alloc(&buf, total, 1)) return -1;

  uint8_t* h = buf;
  h[1] = 1;  // colour map present
  h[2] = 1;  // colour-mapped image
  h[5] = 0;  // map length 256, little-endian
  h[6] = 1;
  h[7] = 24;
  h[12] = static_cast<uint8_t>(width);
  h[13] = static_cast<uint8_t>(width >> 8);
  h[14] = static_cast<uint8_t>(height);
  h[15] = static_cast<uint8_t>(height >> 8);
  h[16] = 8;
  // Bit 5 is clear, which in TGA puts the origin at the bottom left; the row loop below must
  // agree.
  h[17] = 8;
  uint8_t* map = buf + 18;
  for (int i = 0; i < 256; ++i) {
    // 6-bit to 8-bit by a shift of 2, kept to a byte as the palette's form implies.
    map[i * 3 + 0] = static_cast<uint8_t>(palette[i * 3 + 2] << 2);
    map[i * 3 + 1] = static_cast<uint8_t>(palette[i * 3 + 1] << 2);
    map[i * 3 + 2] = static_cast<uint8_t>(palette[i * 3 + 0] << 2);
  }
  uint8_t* idx = map + 768;
  // Rows are flipped: with height 3, source row 0 lands in row 2.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(idx + int64_t{height - 1 - y} * width, pixels + int64_t{y} * width,
                static_cast<size_t>(width));

  int ok = 0;
  const int fd = plat_open_write_trunc(file_name);
  if (fd >= 0) {
    ok = plat_write(fd, buf, total) == total;
    // A write error may surface only on close, so its result counts too; the file is closed even
    // after a short write.
    if (plat_close(fd) != 0) ok = 0;
  }
  mem_free(buf, total);
  if (!ok) {
    log_msg("ERROR (tga_save_paletted) >> can't write %s", name);
    return -1;
  }
  return 0;
}

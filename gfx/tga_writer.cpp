/*
 * Turns pixels held top row first into a complete TGA image in one heap buffer, then puts it on
 * disk through a temporary file and a rename. Both public entry points call write_tga and differ
 * only in whether fail logs. Sizes, kind and pointer are checked before the buffer is allocated,
 * and no file is opened until the whole image is ready.
 */
#include "gfx/tga_writer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/log.h"
#include "platform/plat_file.h"

namespace {
struct tga_free_deleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

std::atomic<uint32_t> temp_counter{0};

// Beside the target, so the rename stays within one file system; the clock and a counter
// keep concurrent writers apart.
std::string temp_name_for(const std::string& path) {
  return path + ".tmp" + std::to_string(plat_perf_counter() % 1000000007u) + "_" +
         std::to_string(temp_counter.fetch_add(1));
}

int fail(const char* name, bool quiet) {
  if (!quiet) log_fmt("error saving %s", name);
  return 1;
}

int write_tga(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int kind,
              bool in_dat, bool quiet) {
  const char* shown = name ? name : "";
  // The header holds each size in 16 bits, hence the limit of 65535.
  if (!name || !*name || width < 0 || height < 0 || width > 65535 || height > 65535 ||
      (kind != 1 && kind != 2))
    return fail(shown, quiet);
  const int64_t count = int64_t{width} * height;
  if (count > 0 && !pixels) return fail(shown, quiet);
  const int bpp = kind == 2 ? 3 : 1;
  const int64_t data_bytes = count * bpp;

  std::unique_ptr<uint8_t, tga_free_deleter> buf(
      static_cast<uint8_t*>(std::malloc(static_cast<size_t>(data_bytes) + 18)));
  if (!buf) return -1;

  std::string path = in_dat ? std::string("dat/") + name : std::string(name);
  for (char& c : path)
    if (c == '\\') c = '/';

  uint8_t* h = buf.get();
  std::memset(h, 0, 18);
  h[2] = kind == 2 ? 2 : 3;
  // Sizes go low byte first: width 640 is 0x280, so h[12] gets 128 and h[13] gets 2.
  h[12] = static_cast<uint8_t>(width);
  h[13] = static_cast<uint8_t>(width >> 8);
  h[14] = static_cast<uint8_t>(height);
  h[15] = static_cast<uint8_t>(height >> 8);
  h[16] = kind == 2 ? 24 : 8;
  uint8_t* out = h + 18;
  for (int64_t y = 0; y < height; ++y) {
    // Byte 17 stays 0, which marks a bottom-left origin, so rows are stored in reverse: with
    // height 3, source row 0 lands in file row 2.
    uint8_t* d = out + (height - 1 - y) * width * bpp;
    if (kind == 2) {
      const uint8_t* s = pixels + y * width * 4;
      for (int64_t x = 0; x < width; ++x) {
        d[x * 3 + 0] = s[x * 4 + 0];
        d[x * 3 + 1] = s[x * 4 + 1];
        d[x * 3 + 2] = s[x * 4 + 2];
      }
    } else {
      std::memcpy(d, pixels + y * width, static_cast<size_t>(width));
    }
  }

  const std::string temp = temp_name_for(path);
  const int fd = plat_open_write_trunc(temp.c_str());
  if (fd < 0) return fail(shown, quiet);
  bool ok = plat_write(fd, h, 18 + data_bytes) == 18 + data_bytes;
  // A close can report a write error that the write itself did not, so a failed close also
  // prevents the rename and the target keeps its old contents.
  if (plat_close(fd) != 0) ok = false;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    plat_unlink(temp.c_str());
    return fail(shown, quiet);
  }
  return 0;
}
}  // namespace

int tga_save(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int kind,
             bool in_dat) {
  return write_tga(name, pixels, width, height, kind, in_dat, false);
}

int tga_save_quiet(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int kind,
                   bool in_dat) {
  return write_tga(name, pixels, width, height, kind, in_dat, true);
}

/*
 * Copies installed system fonts into the pack under other names, one table row at a time. Each
 * file is read whole into memory and then written out; a failure marks the result false while the
 * remaining rows still run.
 */
#include "data/gen/gen_fonts.h"

#include <cstdio>

#include "platform/plat_file.h"

namespace {
// Free fonts of the system's font package, under the names the text sources ask for.
struct font_copy {
  const char* from;
  const char* name;
};
constexpr char kDir[] = "/usr/share/fonts/truetype/dejavu/";
// One source file may serve several names and is read again for each.
constexpr font_copy kFonts[] = {
    {"DejaVuSans.ttf", "fonts/arial.ttf"},
    {"DejaVuSans.ttf", "fonts/default.ttf"},
    {"DejaVuSans-Bold.ttf", "fonts/arialbd.ttf"},
    {"DejaVuSansMono.ttf", "fonts/cour.ttf"},
    {"DejaVuSans.ttf", "fonts/dejavusans.ttf"},
    {"DejaVuSans-Bold.ttf", "fonts/dejavusans-bold.ttf"},
    {"DejaVuSansMono.ttf", "fonts/dejavusansmono.ttf"},
};

bool read_all(const std::string& path, bytes* out) {
  const int fd = plat_open_read(path.c_str());
  if (fd < 0) return false;
  const int64_t size = plat_file_size_fd(fd);
  // Rejects empty files and those of 1 GiB or more before allocating. A short read also fails, and
  // the descriptor is closed either way.
  bool ok = size > 0 && size < (int64_t{1} << 30);
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = plat_read(fd, out->data(), size) == size;
  }
  plat_close(fd);
  return ok;
}
}  // namespace

bool gen_fonts(const std::string& pack_dir) {
  bool ok = true;
  for (const font_copy& f : kFonts) {
    bytes data;
    if (!read_all(std::string(kDir) + f.from, &data)) {
      std::fprintf(stderr, "sorm_datagen: font %s%s missing (package fonts-dejavu-core)\n", kDir, f.from);
      ok = false;
      continue;
    }
    ok &= gen_write_file(pack_dir + "/" + f.name, data);
  }
  return ok;
}

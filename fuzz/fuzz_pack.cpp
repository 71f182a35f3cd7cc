// Feeds arbitrary bytes to the pack reader as "the executable", then reads every entry the
// directory names through the pack and the file layer.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_format.h"
#include "platform/plat_file.h"

namespace {
std::string work_dir;

void remove_work_dir() {
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
  std::filesystem::remove_all(work_dir, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // An empty folder of our own, so the fallback "sormandelix.dat" and "dat/" are never found.
  std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz_pack-XXXXXX").string();
  if (char* d = ::mkdtemp(tmpl.data())) {
    work_dir = d;
    std::filesystem::current_path(work_dir);
    std::atexit(remove_work_dir);
  }
  // The log only grows; millions of "datapack crc" lines would just fill memory.
  log_failed.store(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* input = "input.bin";
  int fd = plat_open_write_trunc(input);
  if (fd < 0) return 0;
  plat_write(fd, data, static_cast<int64_t>(size));
  plat_close(fd);

  if (pack_open(input) == 0) {
    for (int32_t i = 0; i < pack_count; ++i) {
      const pack_dir_entry e = pack_dir[i];
      int32_t content = 0;
      if (uint8_t* buf =
              pack_load_entry(pack_path, e.position, e.size, &content, pack_max_content))
        mem_free(buf, int64_t{content} + 1);
      uint8_t* loaded = nullptr;
      int32_t n = file_load_max(e.name, &loaded, 0, file_max_text);
      if (n >= 0) file_free(loaded, n);
      int h = file_open_read(e.name);
      if (h >= 0) {
        uint8_t head[64];
        plat_read(h, head, sizeof head);
        char line[32];
        while (file_read_line(h, line, sizeof line, 1)) {
        }
        plat_close(h);
      }
    }
  }
  pack_close();
  return 0;
}

// Arbitrary text as a clip list: the list reader with comment blocks, bank lines and
// patterns, then every line once more as a parameter "load" line (confined), and the time
// parser. The table's invariants must hold after every input.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/time_text.h"
#include "core/log.h"
#include "fuzz/fuzz_tempdir.h"
#include "platform/plat_file.h"
#include "sources/media/aviplay.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_clip_list-");
  log_failed.store(1);
  std::filesystem::create_directories("dat/aviplay/sub");
  for (const char* f : {"dat/aviplay/a.avi", "dat/aviplay/b.avi", "dat/aviplay/sub/c.avi"}) {
    const int fd = plat_open_write_trunc(f);
    if (fd >= 0) plat_close(fd);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  avi_table_reset();
  avi_free_bank_start = 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  avi_list_read_mem(text.data(), static_cast<int32_t>(text.size()));
  check(avi_clip_count >= 0 && avi_clip_count <= AVI_MAX_CLIPS);
  check(avi_into_bank >= -1 && avi_into_bank < AVI_BANKS);
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    const avi_clip& c = avi_clips[i];
    check(std::memchr(c.path, 0, sizeof c.path) && std::memchr(c.name, 0, sizeof c.name));
    check(std::memchr(c.thumb_path, 0, sizeof c.thumb_path));
    check(c.key < 'a' || c.key > 'z');  // slot letters are upper case
  }
  // The same text as "load" lines from outside: nothing may leave the data folders.
  const int32_t before = avi_clip_count;
  size_t p = 0;
  while (p < text.size() && avi_clip_count < AVI_MAX_CLIPS) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    avi_clip_parse_line(line.c_str(), nullptr, 1);
    (void)script_parse_time(line.c_str());
    p = e + 1;
  }
  for (int32_t i = before; i < avi_clip_count; ++i)
    check(std::strstr(avi_clips[i].path, "..") == nullptr &&
          std::strncmp(avi_clips[i].path, "dat/aviplay/", 12) == 0);
  return 0;
}

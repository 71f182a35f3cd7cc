// The picture-bank source's list files and parameter lines: the input is written as the top
// list (its bank lines may name it again), read, and then every line is also applied as a
// parameter line to a block, which is saved again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/cfg.h"
#include "fuzz/fuzz_tempdir.h"
#include "sources/media/picblur.h"

namespace {
void drop_line(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_picblur_");
  std::filesystem::create_directories("dat/pictures/f/sub");
  cfg_add_line("picblur_dir=f");
  // Pictures a "load" line can name, so loading one again is reached too.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = tga[14] = 4;
  tga[16] = 24;
  tga.append(4 * 4 * 3, '\x7f');
  FILE* f = std::fopen("dat/p.tga", "wb");
  if (!f) return 0;
  std::fwrite(tga.data(), 1, tga.size(), f);
  std::fclose(f);
  std::error_code ec;
  std::filesystem::copy_file(SORM_BUILD_DIR "/dat/pictures/marvolen/anim.gif", "dat/anim.gif", ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"dat/pictures/f/list.txt", "dat/pictures/f/sub/list.txt"}) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  picblur_banks_load();
  picblur_params p = picblur_live;
  p.index = 0;
  source_ctx ctx{};
  ctx.params = &p;
  ctx.write_line = drop_line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    ctx.line = line.c_str();
    picblur_proc(SRC_MSG_LOAD_LINE, &ctx);
    start = end + 1;
  }
  picblur_proc(SRC_MSG_SAVE, &ctx);
  picblur_pic_release(0);
  picblur_table_release();
  return 0;
}

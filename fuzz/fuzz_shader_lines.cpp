// Fuzzes the output shader list and the "shader" event lines: the bytes before the first zero
// byte become "sormandelix/shaders/list.txt" (with a few shader files beside it), the lines
// after it go through glout_shader_event and the state is written back. No GL context: the
// list and the state are checked, not the programs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "fuzz/fuzz_tempdir.h"
#include "glout/glout.h"
#include "platform/plat_file.h"
#include "sources/host/source_host.h"

namespace {
// A failed check traps, so the fuzzer reports the input as a crash instead of carrying on.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

void write(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

size_t written_lines = 0;
void count_line(const char* line) {
  // The length is tested here because the text is only looked at during this callback; nothing
  // keeps a copy.
  check(line && std::strlen(line) < 700);
  ++written_lines;
}

// Runs after the list is loaded and again after each event line, so a failure points at the step
// that broke a range.
void check_state() {
  const glout_state_t& s = glout_state;
  check(s.glout_shader_count >= 0 && s.glout_shader_count <= glout_shader_max);
  // The current index is held to the table's size, not to the count, so 0 still passes when the
  // list is empty.
  check(s.glout_shader_current >= 0 && s.glout_shader_current < glout_shader_max);
  check(s.mix_level >= 0 && s.mix_level <= 255);
  check(s.mix_point < 8 && s.mix_fader < 10);
  for (int32_t p : {s.param1, s.param2, s.param3, s.param4}) check(p >= -512 && p <= 512);
  check(s.mouse_x >= 0 && s.mouse_x < screen_width && s.mouse_y >= 0 && s.mouse_y < screen_height);
  for (int i = 0; i < s.glout_shader_count; ++i) {
    check(glout_shaders[i].loaded == 1);
    // A result equal to the array's size means no terminator was found; strnlen stops there
    // instead of reading on.
    check(strnlen(glout_shaders[i].name, sizeof glout_shaders[i].name) < sizeof glout_shaders[i].name);
    for (int n = 0; n < 4; ++n) check(glout_shaders[i].defaults[n] >= -512 && glout_shaders[i].defaults[n] <= 512);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_shader_");
  log_set_stderr(false);
  plat_mkdir_p("dat/sormandelix/shaders");
  write("dat/sormandelix/shaders/a.glsl", "void main(void){}\n");
  write("dat/sormandelix/shaders/b.glsl", "void main(void){}\n");
  // The mouse checks use this size: x must stay within 0..319 and y within 0..199.
  screen_width = 320;
  screen_height = 200;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32 * 1024) return 0;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t list_size = zero ? static_cast<size_t>(zero - data) : size;
  write("dat/sormandelix/shaders/list.txt", std::string(reinterpret_cast<const char*>(data), list_size));
  glout_shaders_init();
  check_state();
  std::string line;
  // Running to i == size sends a last line that has no newline, and that test comes first so
  // data[size] is not read. For "a", 0, "b\nc" the list is "a" and the events are "b" and "c".
  // Without a zero byte, one empty line is sent.
  for (size_t i = zero ? list_size + 1 : size; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      source_ctx ctx{};
      ctx.line = line.c_str();
      glout_shader_event(&ctx);
      check_state();
      line.clear();
    } else {
      line.push_back(static_cast<char>(data[i]));
    }
  }
  source_ctx ctx{};
  ctx.write_line = count_line;
  // The counter outlives each input, so it must restart before the save is counted.
  written_lines = 0;
  glout_shader_write(&ctx);
  check(written_lines == 12);
  return 0;
}

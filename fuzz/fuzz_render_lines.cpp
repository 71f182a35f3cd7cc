// Parameter lines of the "render" source (saved sets and event lines): whatever the text, the
// position stays 0..7 and the store point 0 or 1, and saving writes exactly two lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_lines.h"
#include "mixer/mix_frame.h"
#include "sources/media/render_src.h"

namespace {
int lines_written = 0;
void count_line(const char*) { ++lines_written; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  render_params p{};
  p.render_pos = 3;
  source_ctx ctx{};
  ctx.params = &p;
  ctx.write_line = count_line;
  fuzz_each_line(data, size, [&](const std::string& line) {
    ctx.line = line.c_str();
    render_proc(SRC_MSG_LOAD_LINE, &ctx);
    if (p.render_pos < 0 || p.render_pos > 7 || render_store_point > 1) std::abort();
  });
  lines_written = 0;
  render_proc(SRC_MSG_SAVE, &ctx);
  if (lines_written != 2) std::abort();
  return 0;
}

// Parameter lines of the two-picture overlay source (saved sets and event lines): every line
// is applied to a parameter block, which is then saved again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_lines.h"
#include "sources/media/alfapic.h"

namespace {
void drop_line(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  alfapic_params p{};
  source_ctx ctx{};
  ctx.params = &p;
  ctx.write_line = drop_line;
  fuzz_each_line(data, size, [&](const std::string& line) {
    ctx.line = line.c_str();
    alfapic_proc(SRC_MSG_LOAD_LINE, &ctx);
  });
  alfapic_proc(SRC_MSG_SAVE, &ctx);
  return 0;
}

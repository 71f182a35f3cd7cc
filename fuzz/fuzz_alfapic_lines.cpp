// Parameter lines of the two-picture overlay source (saved sets and event lines): every line
// is applied to a parameter block, which is then saved again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/media/alfapic.h"

namespace {
void drop_line(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  alfapic_params p{};
  source_ctx ctx{};
  ctx.params = &p;
  ctx.write_line = drop_line;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    ctx.line = line.c_str();
    alfapic_proc(SRC_MSG_LOAD_LINE, &ctx);
    start = end + 1;
  }
  alfapic_proc(SRC_MSG_SAVE, &ctx);
  return 0;
}

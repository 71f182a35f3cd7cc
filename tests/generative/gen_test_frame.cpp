/*
 * Runs a source procedure directly on the in-memory frame, one filled context per message, and
 * gathers the lines it writes in one list shared by the tests, which they clear before reading.
 */
#include "tests/generative/gen_test_frame.h"

namespace gentest {
namespace {
void collect(const char* line) { saved_lines().emplace_back(line); }
}  // namespace

std::vector<std::string>& saved_lines() {
  static std::vector<std::string> lines;
  return lines;
}

source_ctx SmallScreen::send(source_proc proc, int32_t msg, void* params, int32_t step,
                             const char* line, uint8_t row) {
  source_ctx ctx{};
  ctx.row = row;
  ctx.params = params;
  ctx.time_step = step;
  ctx.line = line;
  ctx.write_line = collect;
  uint32_t* f = frame.data();
  ctx.frame = &f;
  proc(msg, &ctx);
  return ctx;
}

int32_t SmallScreen::lit() const {
  int32_t n = 0;
  // Stops before the spare row, whose non-zero fill would count as lit.
  for (int32_t i = 0; i < screen_width * screen_height; ++i) n += frame[i] != 0;
  return n;
}
}  // namespace gentest

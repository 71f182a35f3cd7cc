// Parameter lines of the demo scene source "asd" (saved sets, event lines, OSC): whatever the
// text, the loaded block keeps wrap, periods and speeds in range, its demo time is computed
// without a division by zero, and saving writes 19 or 20 lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_lines.h"
#include "scene/asd.h"

namespace {
int lines_written = 0;
void count_line(const char*) { ++lines_written; }
bool period_ok(int32_t v) { return v >= 1 && v <= 10000; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  asd_params p{};
  asd_defaults(&p);
  source_ctx ctx{};
  ctx.params = &p;
  ctx.write_line = count_line;
  fuzz_each_line(data, size, [&](const std::string& line) {
    ctx.line = line.c_str();
    asd_proc(SRC_MSG_LOAD_LINE, &ctx);
    if (p.time_wrap < 1 || p.time_wrap > 999 || p.fx < 0 || p.fx > 255) std::abort();
    if (p.time_shift < 0 || p.time_shift > 128000) std::abort();
    if (!period_ok(p.time_per) || !period_ok(p.time2_per) || !period_ok(p.sld1_per) ||
        !period_ok(p.sld2_per) || !period_ok(p.sld3_per))
      std::abort();
    if (p.speed < -2000 || p.speed > 2000 || p.speed_mul < 1 || p.speed_mul > 255) std::abort();
  });
  // Any engine time, also far past the 35 minutes a 32-bit product holds.
  for (int32_t now : {0, 1, 2147483000, -2147483000}) (void)asd_scene_values(&p, now);
  lines_written = 0;
  asd_proc(SRC_MSG_SAVE, &ctx);
  if (lines_written != (p.keep_time ? 20 : 19)) std::abort();
  return 0;
}

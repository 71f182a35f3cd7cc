// The q5r event table from memory: decoded, then 500 frames at 64 x 48 with every record
// applied as it falls due (slots out of range, any sizes and times) and the figures drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "sources/productions/q5r/q5r.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!coltab) gfx_init();
  const int32_t old_w = screen_width, old_h = screen_height, old_t = eng_time_ms;
  screen_width = 64;
  screen_height = 48;
  static std::vector<uint32_t> frame;
  frame.assign(64 * 49, 0);
  q5r_state_clear();
  q5r_load_table(data, size);
  static q5r_block block;
  eng_time_ms = 0;
  q5r_reset(&block, nullptr);
  // Each frame moves the clock by the first byte's step so short shows and long ones both run.
  const int32_t step = size ? 1 + data[0] * 97 : 20;
  for (int i = 0; i < 500; ++i) {
    eng_time_ms += step;
    block.step_count = 1 + (i % 7 == 0 ? i % 256 : 0);
    q5r_frame(&block, frame.data());
  }
  q5r_state_clear();
  screen_width = old_w;
  screen_height = old_h;
  eng_time_ms = old_t;
  return 0;
}

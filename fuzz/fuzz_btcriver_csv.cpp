// Fuzzes the transaction river's data-file reader: the input is parsed into the table at a
// small screen size (line cuts, CR and 0x0F handling, fields, places, the spreading), then the
// river renders a few frames of it in the row that plays notes and the row with the logo.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "sources/scenes/btcriver/btcriver.h"
#include "sources/scenes/btcriver/btcriver_data.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
std::vector<uint32_t> frame;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  screen_width = 37;
  screen_height = 23;
  if (frame.empty()) frame.assign(37 * 24, 0);
  if (!coltab) gfx_init();
  if (!btcriver_table_ready()) return 0;
  btcriver_parse_buffer(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const btcriver_table_t& t = btcriver_table;
  check(t.count >= 0 && t.count <= btcriver_capacity && t.spread_index == t.count);
  for (int32_t i = 0; i < t.count; ++i) {
    const btcriver_tx& r = t.records[i];
    // Bytes below '0' can make a place negative (the remainder keeps the sum's sign).
    check(r.x > -37 && r.x < 37 && r.y > -23 && r.y < 23 && r.left_shift > -37 && r.left_shift < 37);
  }
  for (uint8_t row : {1, 2}) {
    btcriver_params p{};
    eng_time_ms = 0;
    btcriver_reset(&p);
    for (int32_t step : {1, 999, 5000, 100000, 2000000000}) {
      eng_time_ms = step;
      btcriver_render(&p, row, frame.data());
    }
  }
  return 0;
}

// "mixer" / "value" event values, one a line: whatever the text, every parameter stays inside
// its row's range (map rows inside the loaded maps) and its last recorded value follows it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_lines.h"
#include "mixer/mix_params.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static bool named = false;
  if (!named) {
    for (int i = 0; i < 3; ++i) std::snprintf(fader_maps[i].name, 16, "map%d", i);
    fader_map_count = 3;
    named = true;
  }
  mix_reset();
  mix_params_mark_start();
  fuzz_each_line(data, size, [&](const std::string& line) {
    mix_event_value(line.c_str());
  });
  for (const mixer_param* p = mixer_params; p->name; ++p) {
    int32_t hi = p->from_text == fadermap_from_text ? fader_map_count - 1 : p->max;
    if (*p->value < p->min || *p->value > hi) std::abort();
    if (p->last != *p->value) std::abort();
    char buf[mix_param_text_size];
    mix_param_text(p, buf, sizeof buf);
  }
  return 0;
}

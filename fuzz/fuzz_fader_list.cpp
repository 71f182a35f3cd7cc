// The fader-map list: every line the parser hands out has a name that fits its entry and a key
// taken from the line; the 64-map limit stops the walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mixer/xfade/fader_maps.h"

namespace {
bool take(void* ctx, uint8_t key, const char* name) {
  int& lines = *static_cast<int*>(ctx);
  if (std::strlen(name) > fader_list_line_max || (key >= 'a' && key <= 'z') || key == '#' ||
      key == ';')
    std::abort();
  return ++lines < fader_maps_max;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  fader_list_parse(text.data(), static_cast<int32_t>(text.size()), take, &lines);
  if (lines > fader_maps_max) std::abort();
  return 0;
}

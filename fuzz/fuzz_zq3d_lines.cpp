// The 3D viewer's parameter lines (saved states, presets, event lines by OSC and MIDI), keys
// and knob deltas, then a render of a small frame and a save.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
void drop_line(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 14) return 0;
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = 32;
  screen_height = 24;
  if (!coltab) gfx_init();
  static bool started = false;
  if (!started) {
    started = true;
    // One cube in the list, so model and texture lines have something to resolve.
    zq3d_load_list_text("", 0);
    source_ctx init{};
    zq3d_proc(SRC_MSG_INIT, &init);
  }
  zq3d_params p{};
  zq3d_reset_block(&p);
  p.clear_bg = 1;
  std::vector<uint32_t> frame(32 * 25, 0);
  uint32_t* f = frame.data();
  source_ctx ctx{};
  ctx.params = &p;
  ctx.write_line = drop_line;
  ctx.frame = &f;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.size() >= 2 && line[0] == '!') {
      // "!" lines are input records: kind, key, modifiers and knob deltas from the bytes.
      input_record in{};
      in.kind = line[1] & 1 ? 4 : 2;
      in.key = line.size() > 2 ? static_cast<uint8_t>(line[2]) : 'W';
      in.ctrl = in.left_ctrl = line[1] & 2 ? 1 : 0;
      in.left_alt = line[1] & 4 ? 1 : 0;
      in.shift = line[1] & 8 ? 1 : 0;
      for (int k = 0; k < 3; ++k) {
        in.knob_changed[0][k] = 1;
        in.knob_delta[0][k] = line.size() > 3u + k ? static_cast<int8_t>(line[3 + k]) : 1;
      }
      ctx.input = &in;
      zq3d_proc(SRC_MSG_INPUT, &ctx);
      ctx.input = nullptr;
    } else {
      ctx.line = line.c_str();
      zq3d_proc(SRC_MSG_LOAD_LINE, &ctx);
    }
    start = end + 1;
  }
  zq3d_proc(SRC_MSG_RENDER, &ctx);
  zq3d_proc(SRC_MSG_SAVE, &ctx);
  colours_reset();
  screen_width = old_w;
  screen_height = old_h;
  return 0;
}

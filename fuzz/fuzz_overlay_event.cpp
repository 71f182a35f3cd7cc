// "fx_overlay" event values, one a line, then passes over a small frame between guard bands:
// whatever the text, the running count matches the table, times and levels stay in range,
// and no generator draws outside the frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/script_define.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/overlays/overlay_gen.h"

// Each line is applied, its table checked, and one overlay pass drawn before the next line, so a
// bad value is caught at the line that set it and later lines meet fades already under way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  static bool ready = false;
  if (!ready) {
    gfx_init();
    script_define_add("t", 40);
    // Falls from 0.031 in bin 0 towards 0.001, so no bin is silent.
    for (int i = 0; i < sound_spectrum_size; ++i)
      sound_spectrum[i] = 0.001f + 0.03f / static_cast<float>(1 + i);
    ready = true;
  }
  constexpr int32_t w = 48, h = 32;
  constexpr uint32_t guard = 0xA5A5A5A5u;
  // Three frames of 48 x 32 in one block: the middle one is drawn on, the outer two hold the guard
  // value.
  std::vector<uint32_t> mem(static_cast<size_t>(w) * h * 3, guard);
  screen_width = w;
  screen_height = h;
  uint32_t* frame = mem.data() + w * h;
  // The buffer is freed on return, so the old pointer has to go back before then.
  uint32_t* keep_out = frame_output;
  frame_output = frame;
  overlay_gen_reset();
  eng_time_ms = 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  // With <= an empty input still gives one empty line and one pass.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    overlay_event(text.substr(start, end - start).c_str());
    int active = 0;
    for (const overlay_gen* g = overlay_gens; g->name; ++g) {
      if (!g->active) continue;
      ++active;
      if (g->fade_in_ms < 0 || g->fade_in_ms > overlay_time_max || g->hold_ms < 0 ||
          g->hold_ms > overlay_time_max || g->fade_out_ms < 0 ||
          g->fade_out_ms > overlay_time_max || g->base_level < 0 || g->base_level > 100 ||
          g->peak_level < 0 || g->peak_level > 100)
        std::abort();
    }
    if (active != mix_overlay_count) std::abort();
    mix_overlay_pass();
    eng_time_ms += 17;
    start = end + 1;
  }
  // The first band shows writes before the frame, the one from 2 * w * h writes after it.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
    if (mem[i] != guard || mem[2 * w * h + i] != guard) std::abort();
  overlay_gen_reset();
  overlay_gen_pic_image = nullptr;
  frame_output = keep_out;
  return 0;
}

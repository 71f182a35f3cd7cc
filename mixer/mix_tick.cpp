// The mixer's share of every frame outside the mixer frame: the generators, the fader
// positions of this frame and the tick to the rows and chains.
#include <cstdint>

#include "core/clock.h"
#include "core/eng_settings.h"
#include "gui/gui.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/param_gen.h"
#include "mixer/xfade/fader_maps.h"
#include "sources/host/source_host.h"

namespace {
// Milliseconds below one 20-ms unit left over for the cross-fade generators. Without it a
// frame step under 20 ms would give them 0 every frame and a hold would never run out.
int32_t xfade_gen_rest = 0;

int32_t clamp_byte(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

void mix_xfade_gen_rest_reset() { xfade_gen_rest = 0; }

void mix_apply_xfade_gens() {
  mixer_state& s = mix_state;
  s.eng_frame_delta = eng_frame_delta;
  const int32_t dt = eng_frame_delta < 0 ? 0 : eng_frame_delta;
  gen_step(&s.mix_gen, dt, 1);
  gen_step(&s.mouse_gen, dt, 4);
  const int64_t sum = static_cast<int64_t>(xfade_gen_rest) + dt;
  const int32_t units = static_cast<int32_t>(sum / 20);
  xfade_gen_rest = static_cast<int32_t>(sum % 20);
  for (int f = 0; f < 3; ++f) {
    fader_refs r = mix_fader(f);
    gen_step(r.gen, units, 2);
    int64_t v = *r.position;
    if (r.gen->on && r.gen->out1) v += r.gen->out1;
    *r.work = clamp_byte(v);
  }
}

void mix_swap_xfade_values() {}

void mix_tick(int32_t elapsed_ms) {
  src_tick_all(elapsed_ms);
  // View mode 8 shows the tool row: it renders into the spare input buffer. A tool's button
  // renders it once in any view, so the button never waits for the view to be shown.
  const bool asked = src_tool_render_asked != 0;
  src_tool_render_asked = 0;
  if (eng_tool_count > 0 && (gui_view_mode == 8 || asked) && mix_input_buffers[8])
    src_row_render(4, &mix_input_buffers[8]);
}

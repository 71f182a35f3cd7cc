// A frame that drains a full MIDI controller queue: 1,023 messages, each recorded as a "midi"
// line and dispatched through the relative knobs, the touch-pad and the mixer's named controls.
#include "bench/bench_util.h"
#include "control/control.h"
#include "core/midi_controls.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"

static void BM_midi_frame_1023_controllers(benchmark::State& state) {
  cfg_reset();
  for (const char* l : {"interactive", "midi_mixer_blur=7", "midi_mixer_xfade=8", "midi_touchpad_on",
                        "midi_touchpad_x=20", "midi_touchpad_y=21", "midi_touchpad_onoff=22",
                        "midi_relative_source1=40"})
    cfg_add_line(l);
  midi_mapper_init();
  app_midi_reset(0);
  eng_time_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rec_clear();
    // Neighbours differ in controller, so the queue's merge keeps every one.
    for (int32_t i = 0; i < midi_queue_size - 1; ++i)
      app_midi_in_proc(0, 0xB0, static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i & 127));
    state.ResumeTiming();
    midi_frame_input();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  rec_clear();
  midi_controls_unbind();
  midi_touchpad_reset();
  cfg_reset();
}
BENCHMARK(BM_midi_frame_1023_controllers)->Unit(benchmark::kMillisecond);

// The transaction river and the spectrum source at 1280x720 (compare BM_memcpy_frame_1280x720):
// the river's burst after a 10-s pause (every transaction due in it enters in one frame) and its
// steady frame, spectrum scene 0 with all seven patterns and scene 4's deformed sphere, both
// over a loud spectrum.
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "sources/scenes/btcriver/btcriver.h"
#include "sources/scenes/btcriver/btcriver_data.h"
#include "sources/scenes/spectrum/spectrum.h"

namespace {
void river_bench(benchmark::State& state, int32_t step_ms) {
  if (!bench_open_pack(state)) return;
  BenchScreen screen;
  source_ctx init{};
  btcriver_proc(SRC_MSG_INIT, &init);
  if (init.init_error || btcriver_table.count == 0) {
    state.SkipWithError("no transaction table");
    return;
  }
  std::vector<uint32_t> frame = bench_frame();
  btcriver_params p{};
  eng_time_ms = 0;
  btcriver_reset(&p);
  // Into the table first, so the trails are in use.
  for (int i = 0; i < 500; ++i) {
    eng_time_ms += 20;
    btcriver_render(&p, 2, frame.data());
  }
  for (auto _ : state) {
    eng_time_ms += step_ms;
    btcriver_render(&p, 2, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  btcriver_table_release();
  pack_close();
}

void BM_btcriver_burst_after_10s_1280x720(benchmark::State& state) { river_bench(state, 10000); }
void BM_btcriver_steady_1280x720(benchmark::State& state) { river_bench(state, 20); }

void spectrum_bench(benchmark::State& state, uint8_t scene, float loudness) {
  if (!bench_open_pack(state)) return;
  BenchScreen screen;
  source_ctx init{};
  spectrum_proc(SRC_MSG_INIT, &init);
  source_ctx reset{};
  spectrum_proc(SRC_MSG_RESET, &reset);
  spectrum_params p = spectrum_live;
  p.scene_no = scene;
  p.shape_bits = 127;
  p.clear_frame = 1;
  p.center_x = 640;
  p.center_y = 360;
  float saved[sound_spectrum_size];
  std::copy(sound_spectrum, sound_spectrum + sound_spectrum_size, saved);
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = loudness * float((i * 37) % 101) / 100;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  uint32_t* f = frame.data();
  source_ctx c{};
  c.row = 1;
  c.params = &p;
  c.frame = &f;
  for (auto _ : state) {
    eng_time_ms += 20;
    c.time_step = 20;
    spectrum_proc(SRC_MSG_TICK, &c);
    spectrum_proc(SRC_MSG_RENDER, &c);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  std::copy(saved, saved + sound_spectrum_size, sound_spectrum);
  spectrum_release();
  pack_close();
}

// Bins of 0 .. 0.25 (lines up to 250 pixels) and of 0 .. 0.01 (up to 50 pixels).
void BM_spectrum_scene0_all_patterns_1280x720(benchmark::State& state) { spectrum_bench(state, 0, 0.25f); }
void BM_spectrum_scene0_all_patterns_quiet_1280x720(benchmark::State& state) { spectrum_bench(state, 0, 0.01f); }
void BM_spectrum_scene4_shape_1280x720(benchmark::State& state) { spectrum_bench(state, 4, 0.25f); }
}  // namespace

BENCHMARK(BM_btcriver_burst_after_10s_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_btcriver_steady_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spectrum_scene0_all_patterns_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spectrum_scene0_all_patterns_quiet_1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spectrum_scene4_shape_1280x720)->Unit(benchmark::kMillisecond);

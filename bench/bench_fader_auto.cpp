// Fader automation's one per-pixel step: inverting a 1280x720 fader map (8-bit plane and its
// thumbnail) on the one-shot request.
#include "bench/bench_util.h"
#include "gfx/image.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

static void BM_fader_map_invert_1280x720(benchmark::State& state) {
  BenchScreen screen;
  // Entry 0 and the count are copied out first and put back at the end. The entry is cleared
  // before the allocations, so they never see the saved picture pointers, and both new pictures
  // are freed before the saved entry returns.
  const fader_map_entry saved = fader_maps[0];
  const int32_t saved_count = fader_map_count;
  fader_maps[0] = fader_map_entry{};
  img_alloc8(&fader_maps[0].picture, kBenchW, kBenchH);
  img_alloc8(&fader_maps[0].thumb, 32, 24);
  auto src = bench_frame();
  for (size_t i = 0; i < static_cast<size_t>(kBenchW) * kBenchH; ++i)
    fader_maps[0].picture.pixels[i] = static_cast<uint8_t>(src[i]);
  fader_map_count = 1;
  mix_reset();
  for (auto _ : state) {
    // The request is one-shot, so each iteration raises it again.
    mix_state.fader_invert = 1;
    fader_auto_prepare(16);
    benchmark::DoNotOptimize(fader_maps[0].picture.pixels);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
  img_free(&fader_maps[0].picture);
  img_free(&fader_maps[0].thumb);
  fader_maps[0] = saved;
  fader_map_count = saved_count;
}
BENCHMARK(BM_fader_map_invert_1280x720);

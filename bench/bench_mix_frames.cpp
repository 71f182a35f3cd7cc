// The frame mixer's ten modes over two 1280x720 frames, beside BM_memcpy_frame_1280x720.
#include <cstring>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/frame_mixer.h"
#include "mixer/mix_kernels.h"

namespace {
void BM_mix_frames(benchmark::State& state) {
  screen_width = kBenchW;
  screen_height = kBenchH;
  if (!coltab) gfx_init();
  const int mode = static_cast<int>(state.range(0));
  auto a = bench_frame(kBenchW, kBenchH, 1), b = bench_frame(kBenchW, kBenchH, 2);
  const auto a0 = a;
  uint32_t* pa = a.data();
  uint32_t* pb = b.data();
  for (auto _ : state) {
    gfx_mix_frames(&pa, &pb, 100, static_cast<uint8_t>(mode), 0);
    benchmark::DoNotOptimize(pa);
    benchmark::ClobberMemory();
    state.PauseTiming();
    std::memcpy(pa, a0.data(), a0.size() * 4);  // keep the data from drifting to one value
    state.ResumeTiming();
  }
  state.SetLabel(gfx_mix_mode_names[mode]);
  bench_set_fps(state);
}
BENCHMARK(BM_mix_frames)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
}  // namespace

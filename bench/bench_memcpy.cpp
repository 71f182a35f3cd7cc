/*
 * Times a plain memcpy of one frame as the base cost for comparing the other benchmarks, and
 * defines the benchmark program's main function.
 */
#include <cstring>

#include "bench/bench_util.h"

// The yardstick: one 1280x720 32-bit frame copied.
static void BM_memcpy_frame_1280x720(benchmark::State& state) {
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_memcpy_frame_1280x720);

BENCHMARK_MAIN();

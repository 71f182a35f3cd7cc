// The music analyser runs once per frame: one 2048-point transform and its magnitudes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/spectrum.h"

static void BM_spectrum_compute_2048(benchmark::State& state) {
  std::vector<float> in(spectrum_fft_size), out(spectrum_bins);
  for (int i = 0; i < spectrum_fft_size; ++i)
    in[i] = 0.5f * std::sin(0.07f * i) + 0.25f * std::sin(0.9f * i);
  for (auto _ : state) {
    spectrum_compute(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_spectrum_compute_2048);

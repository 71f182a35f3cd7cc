/*
 * Times bilinear scaling to a 1280x720 frame, for 32-bit pixels and for single bytes, with the
 * fast routines and their _ref counterparts. Two templates do the work: each fills the shared
 * weight table and builds its source before the loop, then writes one whole frame per iteration.
 * The small functions at the end fix the source size and the variant, which gives each combination
 * its own name in the results.
 */
#include <vector>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/scale.h"

namespace {
template <bool Fast>
void scale_bench(benchmark::State& state, int sw, int sh) {
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  auto src = bench_frame(sw, sh);
  std::vector<uint32_t> dst(static_cast<size_t>(kBenchW) * kBenchH);
  for (auto _ : state) {
    // Fast is a compile-time constant, so the choice adds no branch to the timed loop.
    if (Fast)
      gfx_scale_bilinear(dst.data(), kBenchW, kBenchH, src.data(), sw, sh, 0, 0);
    else
      gfx_scale_bilinear_ref(dst.data(), kBenchW, kBenchH, src.data(), sw, sh, 0, 0);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

template <bool Fast>
void scale8_bench(benchmark::State& state, int sw, int sh) {
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  auto f = bench_frame(sw, sh);
  std::vector<uint8_t> src(f.size()), dst(static_cast<size_t>(kBenchW) * kBenchH);
  // Keeps bits 8 to 15 of each pixel, so 0x00123456 becomes 0x34; this conversion is done before
  // timing.
  for (size_t i = 0; i < f.size(); ++i) src[i] = static_cast<uint8_t>(f[i] >> 8);
  for (auto _ : state) {
    if (Fast)
      gfx_scale_bilinear8(dst.data(), kBenchW, kBenchH, src.data(), sw, sh, 0, 0);
    else
      gfx_scale_bilinear8_ref(dst.data(), kBenchW, kBenchH, src.data(), sw, sh, 0, 0);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

static void BM_scale_bilinear_640x360_to_1280x720(benchmark::State& s) { scale_bench<true>(s, 640, 360); }
// Source and destination have the same size here, so the source holds 921,600 pixels, four times
// as many as at 640x360, while the output stays equal.
static void BM_scale_bilinear_1280x720_to_1280x720(benchmark::State& s) { scale_bench<true>(s, 1280, 720); }
static void BM_scale_bilinear_ref_640x360_to_1280x720(benchmark::State& s) { scale_bench<false>(s, 640, 360); }
static void BM_scale_bilinear_ref_1280x720_to_1280x720(benchmark::State& s) { scale_bench<false>(s, 1280, 720); }
static void BM_scale_bilinear8_640x360_to_1280x720(benchmark::State& s) { scale8_bench<true>(s, 640, 360); }
static void BM_scale_bilinear8_ref_640x360_to_1280x720(benchmark::State& s) { scale8_bench<false>(s, 640, 360); }
BENCHMARK(BM_scale_bilinear_640x360_to_1280x720);
BENCHMARK(BM_scale_bilinear_1280x720_to_1280x720);
BENCHMARK(BM_scale_bilinear_ref_640x360_to_1280x720);
BENCHMARK(BM_scale_bilinear_ref_1280x720_to_1280x720);
BENCHMARK(BM_scale_bilinear8_640x360_to_1280x720);
BENCHMARK(BM_scale_bilinear8_ref_640x360_to_1280x720);

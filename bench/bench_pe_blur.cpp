// The blur effects' kernels at 1280x720 on one core, beside BM_memcpy_frame_1280x720: the six
// fixed blurs, GAUSIAN 2d at 255, MEDIAN at 127 both ways, LUMA BLUR at 255, SHARPEN; fast and
// plain forms where the plain one is not far too slow to time.
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "core/bands.h"
#include "mixer/kernels/mix_sharpen.h"
#include "posteffects/kernels/blur_fixed.h"
#include "posteffects/kernels/luma_blur.h"
#include "posteffects/kernels/median.h"
#include "gfx/pe_kernels.h"

namespace {
std::vector<uint32_t> pool_frame(uint32_t seed) {
  auto f = bench_frame(kBenchW, kBenchH, seed);
  f.resize(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  return f;
}

// The whole effect: pass, exchange, border.
void BM_pe_blur(benchmark::State& state) {
  BenchScreen screen;
  const int32_t type = static_cast<int32_t>(state.range(0));
  auto a = pool_frame(21), w = pool_frame(22);
  uint32_t* frame = a.data();
  uint32_t*& work = pe_work_frame(0);
  uint32_t* work0 = work;
  work = w.data();
  for (auto _ : state) {
    pe_blur_kernel(&frame, 0, type);
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
  work = work0;
  state.SetLabel("type " + std::to_string(type));
  bench_set_fps(state);
}
BENCHMARK(BM_pe_blur)->DenseRange(1, 6);

void BM_pe_blur_ref(benchmark::State& state) {
  BenchScreen screen;
  auto a = pool_frame(21), b = pool_frame(22);
  for (auto _ : state) {
    pe_blur_pass_ref(a.data(), b.data(), 6);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("type 6");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_blur_ref);

void BM_pe_gausian_2d_255(benchmark::State& state) {
  BenchScreen screen;
  auto a = pool_frame(23), w = pool_frame(24);
  uint32_t* frame = a.data();
  uint32_t*& work = pe_work_frame(0);
  uint32_t* work0 = work;
  work = w.data();
  for (auto _ : state) {
    pe_box_blur_2d(&frame, 255, 0);
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
  work = work0;
  bench_set_fps(state);
}
BENCHMARK(BM_pe_gausian_2d_255);

// The box passes alone at 255, horizontal (0) and vertical (1); the horizontal one eight rows
// at a time with AVX2 (1) and plain (0).
void BM_pe_box_pass_255(benchmark::State& state) {
  BenchScreen screen;
  const bool ver = state.range(0) != 0;
  const bool keep = pe_box_lanes_allowed;
  pe_box_lanes_allowed = state.range(1) != 0;
  auto a = pool_frame(23), b = pool_frame(24);
  for (auto _ : state) {
    if (ver) pe_box_pass_ver(b.data(), a.data(), 255);
    else pe_box_pass_hor(b.data(), a.data(), 255);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  pe_box_lanes_allowed = keep;
  state.SetLabel(ver ? "ver" : state.range(1) ? "hor avx2" : "hor plain");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_box_pass_255)->Args({0, 1})->Args({0, 0})->Args({1, 1});

// Level 127 (window 255) along rows (0) and columns (1), and the row filter at level 1.
void BM_pe_median(benchmark::State& state) {
  BenchScreen screen;
  const int32_t type = static_cast<int32_t>(state.range(0));
  const int32_t level = static_cast<int32_t>(state.range(1));
  auto a = pool_frame(25), w = pool_frame(26);
  uint32_t* frame = a.data();
  uint32_t* work = w.data();
  for (auto _ : state) {
    pe_median(work, frame, level, type);
    std::swap(frame, work);
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(type ? "columns " : "rows ") + std::to_string(level));
  bench_set_fps(state);
}
BENCHMARK(BM_pe_median)->Args({0, 127})->Args({1, 127})->Args({0, 7})->Args({0, 1})->Args({0, 30})->Args({0, 31})->Args({0, 48});

// The same through the plain running-histogram filter (no AVX2 lanes).
void BM_pe_median_plain(benchmark::State& state) {
  const bool keep = pe_median_lanes_allowed;
  pe_median_lanes_allowed = false;
  BM_pe_median(state);
  pe_median_lanes_allowed = keep;
}
BENCHMARK(BM_pe_median_plain)->Args({0, 127})->Args({1, 127});

void BM_pe_luma_blur(benchmark::State& state) {
  BenchScreen screen;
  const int32_t kind = static_cast<int32_t>(state.range(0));
  auto a = pool_frame(27), b = pool_frame(28);
  for (auto _ : state) {
    if (kind == 0) pe_luma_blur_pass(a.data(), b.data(), 0, 255);
    if (kind == 1) pe_luma_blur_pass(a.data(), b.data(), 1, 255);
    if (kind == 2) pe_luma_blur_rgb_pass(a.data(), b.data(), 0, 255);
    if (kind == 3) pe_luma_blur_pass_ref(a.data(), b.data(), 0, 255);
    if (kind == 4) pe_luma_blur_rgb_pass(a.data(), b.data(), 1, 255);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kind == 0   ? "dark 255"
                 : kind == 1 ? "light 255"
                 : kind == 2 ? "rgb dark 255"
                 : kind == 3 ? "ref dark 255"
                             : "rgb light 255");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_luma_blur)->DenseRange(0, 4);

// The per-channel pass with one of its fast paths switched (on when `on`), one frame an
// iteration; the switch is put back after.
void run_rgb_pass(benchmark::State& state, bool& path, bool on, int32_t direction, int32_t r) {
  BenchScreen screen;
  const auto a = bench_frame();
  std::vector<uint32_t> b(a.size());
  path = on;
  for (auto _ : state) {
    pe_luma_blur_rgb_pass(a.data(), b.data(), direction, r);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  path = true;
  bench_set_fps(state);
}

// The per-channel pass on the picture of the costliest-settings run, sixteen lanes with row
// windows (wide 1) beside eight (wide 0) on the same machine.
void BM_pe_luma_blur_wide(benchmark::State& state) {
  const int32_t direction = static_cast<int32_t>(state.range(0));
  run_rgb_pass(state, pe_luma_blur_wide_allowed, state.range(1) != 0, direction, 255);
  state.SetLabel(direction ? "rgb light 255" : "rgb dark 255");
}
BENCHMARK(BM_pe_luma_blur_wide)->ArgNames({"light", "wide"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

// The per-channel pass at radius r by turned lines (lines 1) beside gathers (lines 0).
void BM_pe_luma_blur_lines(benchmark::State& state) {
  run_rgb_pass(state, pe_luma_blur_lines_allowed, state.range(1) != 0, 0, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_pe_luma_blur_lines)->ArgNames({"r", "lines"})->ArgsProduct({{1, 8, 16, 24, 32, 64, 255}, {0, 1}});

// The per-channel pass inside a render pass whose other three threads have no row left: they
// take its bands (on as many cores as the run is given).
void BM_pe_luma_blur_bands(benchmark::State& state) {
  BenchScreen screen;
  auto a = pool_frame(27), b = pool_frame(28);
  for (auto _ : state) {
    row_bands_open(4);
    std::thread helpers[3];
    for (auto& t : helpers) t = std::thread(row_bands_help);
    pe_luma_blur_rgb_pass(a.data(), b.data(), 0, 255);
    row_bands_help();
    for (auto& t : helpers) t.join();
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("rgb dark 255, 3 helpers");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_luma_blur_bands)->UseRealTime();

void BM_pe_sharpen(benchmark::State& state) {
  BenchScreen screen;
  const bool ref = state.range(0) != 0;
  auto a = pool_frame(29), b = pool_frame(30);
  for (auto _ : state) {
    if (ref) mix_sharpen_ref(b.data(), a.data());
    else mix_sharpen(b.data(), a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(ref ? "ref" : "fast");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_sharpen)->Arg(0)->Arg(1);
}  // namespace

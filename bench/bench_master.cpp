// The master stage's per-pixel loops at 1280x720, beside BM_memcpy_frame_1280x720: the colour
// stage (colour and grey paths), the time blend (blended and jumping), the two feedback
// blurs, the box blurs, the output shift and the whole stage with blur and time distortion.
#include <cstring>
#include <string>

#include "app/engine.h"
#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "mixer/master/master.h"
#include "mixer/master/master_kernels.h"
#include "mixer/mixer_state.h"
#include "gfx/pe_kernels.h"

namespace {
constexpr int64_t kPixels = static_cast<int64_t>(kBenchW) * kBenchH;

void BM_master_colour_lut(benchmark::State& state) {
  BenchScreen screen;
  const bool grey = state.range(0) == 1;
  // Arg 2: the colour path without byte permutes, as on machines that lack them.
  mix_lut3_permutes = state.range(0) == 2 ? 0 : 1;
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  mix_colour_settings s{};
  s.brightness = 100;
  s.contrast = 20;
  s.colorize = 60;
  s.key_down = 40;
  s.key_up = 90;
  uint8_t lut[3][256], grey_lut[768];
  mix_colour_tables_from(s, lut, grey_lut);
  for (auto _ : state) {
    if (grey)
      mix_grey_apply(dst.data(), src.data(), grey_lut, kPixels);
    else
      mix_lut3_apply(dst.data(), src.data(), lut, kPixels);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(grey ? "grey" : state.range(0) == 2 ? "colour, plain" : "colour");
  mix_lut3_permutes = 1;
  bench_set_fps(state);
}
BENCHMARK(BM_master_colour_lut)->Arg(0)->Arg(1)->Arg(2);

void BM_master_distort_mix(benchmark::State& state) {
  BenchScreen screen;
  const int jump = state.range(0) == 1;
  std::vector<std::vector<uint32_t>> ring;
  const uint32_t* aged[17];
  for (int m = 0; m < 17; ++m) {
    ring.push_back(bench_frame(kBenchW, kBenchH, 10 + m));
    aged[m] = ring.back().data();
  }
  // A radial-ish delay plane, as a fader map gives.
  std::vector<uint8_t> plane(static_cast<size_t>(kPixels));
  for (int y = 0; y < kBenchH; ++y)
    for (int x = 0; x < kBenchW; ++x)
      plane[static_cast<size_t>(y) * kBenchW + x] =
          static_cast<uint8_t>((x + y) * 255 / (kBenchW + kBenchH));
  // Arg 2: delays from a noisy picture's luma ("framemap"), different from pixel to pixel.
  if (state.range(0) == 2) {
    auto noisy = bench_frame(kBenchW, kBenchH, 99);
    for (size_t i = 0; i < plane.size(); ++i)
      plane[i] = static_cast<uint8_t>((noisy[i] * 2654435761u) >> 24);
  }
  std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
  for (auto _ : state) {
    mix_distort_mix(dst.data(), aged, plane.data(), kPixels, jump);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(jump ? "fast" : state.range(0) == 2 ? "norm, noisy delays" : "norm");
  bench_set_fps(state);
}
BENCHMARK(BM_master_distort_mix)->Arg(0)->Arg(1)->Arg(2);

void BM_master_blur_feedback(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  const bool satur = state.range(0) != 0;
  auto frame = bench_frame(kBenchW, kBenchH, 3);
  auto buf = bench_frame(kBenchW, kBenchH, 4);
  const auto buf0 = buf;
  for (auto _ : state) {
    if (satur)
      mix_blur_lumasatur_px(buf.data(), frame.data(), 90, kPixels);
    else
      mix_blur_luma_px(buf.data(), frame.data(), 90, kPixels);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
    state.PauseTiming();
    std::memcpy(buf.data(), buf0.data(), buf0.size() * 4);  // keep the data from settling
    state.ResumeTiming();
  }
  state.SetLabel(satur ? "lumasatur" : "luma");
  bench_set_fps(state);
}
BENCHMARK(BM_master_blur_feedback)->Arg(0)->Arg(1);

// The pool's frames hold a spare row; the benchmark's do too.
std::vector<uint32_t> pool_frame(uint32_t seed) {
  auto f = bench_frame(kBenchW, kBenchH, seed);
  f.resize(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  return f;
}

void BM_master_box_blur(benchmark::State& state) {
  BenchScreen screen;
  const int kind = static_cast<int>(state.range(0));
  const int32_t size = static_cast<int32_t>(state.range(1));
  auto a = pool_frame(5), w = pool_frame(6);
  uint32_t* frame = a.data();
  uint32_t*& work = pe_work_frame(0);
  uint32_t* work0 = work;
  work = w.data();
  for (auto _ : state) {
    if (kind == 0) pe_box_blur_hor(&frame, size, 0);
    if (kind == 1) pe_box_blur_ver(&frame, size, 0);
    if (kind == 2) pe_box_blur_2d(&frame, size, 0);
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
  work = work0;
  // The running sums cost the same whatever the size: 3, 31 and 255 should be close.
  state.SetLabel(std::string(kind == 0 ? "horizontal " : kind == 1 ? "vertical " : "2d ") + std::to_string(size));
  bench_set_fps(state);
}
BENCHMARK(BM_master_box_blur)->ArgsProduct({{0, 1, 2}, {3, 31, 255}});

void BM_master_smooth_pass(benchmark::State& state) {
  BenchScreen screen;
  auto a = pool_frame(7), b = pool_frame(8);
  for (auto _ : state) {
    pe_blur_smooth_pass(a.data(), b.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_master_smooth_pass);

void BM_master_wrap_shift(benchmark::State& state) {
  BenchScreen screen;
  auto a = pool_frame(9), b = pool_frame(10);
  for (auto _ : state) {
    pe_wrap_shift_copy(b.data(), a.data(), 333, 77);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_master_wrap_shift);

// The whole stage as the mixer frame runs it: "motion" blur, colour tables, time distortion
// ("norm", amount 100, delays from the picture's luma), then the finishing with a level.
void BM_master_stage_whole(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  auto t = pool_frame(11), o = pool_frame(12), w = pool_frame(13), bb = pool_frame(14);
  uint32_t* saved[4] = {frame_target, frame_pool.frame_output, pe_work_frame(0), mix_blur_buffer};
  const mixer_state saved_state = mix_state;
  frame_target = t.data();
  frame_pool.frame_output = o.data();
  pe_work_frame(0) = w.data();
  mix_blur_buffer = bb.data();
  std::memset(&mix_state, 0, sizeof mix_state);
  mix_state.brightness = 90;
  mix_state.contrast = 10;
  mix_state.blur = 40;
  std::strcpy(mix_state.blur_method, "motion");
  mix_state.time_distort = 100;
  mix_state.time_distort_type = 3;
  mix_state.mix_master_level = 200;
  mix_distort_state saved_distort = mix_distort;
  mix_distort = {};
  mix_distort.cache_amount = mix_distort.cache_map = -1;
  // The ring is made and filled on the first step; the loop measures the steady state.
  mix_blur_pick_method();
  mix_master_stage(16);
  for (auto _ : state) {
    mix_blur_pick_method();
    mix_master_stage(16);
    mix_output_finish();
    benchmark::DoNotOptimize(frame_pool.frame_output);
    benchmark::ClobberMemory();
  }
  mix_distort_free(&mix_distort);
  mix_distort = saved_distort;
  mix_state = saved_state;
  frame_target = saved[0];
  frame_pool.frame_output = saved[1];
  pe_work_frame(0) = saved[2];
  mix_blur_buffer = saved[3];
  bench_set_fps(state);
}
BENCHMARK(BM_master_stage_whole)->Unit(benchmark::kMillisecond);
}  // namespace

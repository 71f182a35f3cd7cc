// The q5r source with all eleven figure kinds running, at 1280x720 and 1920x1080 (compare
// BM_memcpy_frame_1280x720; the goal is under 16 ms a frame at 1280x720 on one core), and
// its ring primitive at three radii.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/rings.h"
#include "sources/productions/q5r/q5r.h"

namespace {
void BM_q5r_all_kinds(benchmark::State& state) {
  BenchScreen screen;
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = static_cast<int32_t>(state.range(0));
  screen_height = static_cast<int32_t>(state.range(1));
  std::vector<uint32_t> frame(static_cast<size_t>(screen_width) * (screen_height + 1));
  q5r_state_clear();
  static q5r_block block;
  q5r_reset(&block, nullptr);
  int32_t n = 0;
  for (auto _ : state) {
    // Relaunch on a cadence that keeps every kind alive (kind 7 takes one below fade 32).
    for (int32_t k : q5r_draw_order) q5r_slots[k] = {n % 9 == 0 || (k == 7 && n % 60 == 0), 1, 0, 4};
    block.step_count = 1;
    q5r_frame(&block, frame.data());
    benchmark::DoNotOptimize(frame.data());
    ++n;
  }
  bench_set_fps(state);
  q5r_state_clear();
  screen_width = old_w;
  screen_height = old_h;
}
BENCHMARK(BM_q5r_all_kinds)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_q5r_ring_aa(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> frame(static_cast<size_t>(screen_width) * (screen_height + 1));
  const uint8_t colour[3] = {128, 255, 0};
  const int32_t r = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    gfx_ring_aa(frame.data(), screen_width / 2, screen_height / 2, r, colour, 255);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_q5r_ring_aa)->Arg(6)->Arg(100)->Arg(5000);
}  // namespace

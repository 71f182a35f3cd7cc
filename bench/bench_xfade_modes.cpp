// Every cross-fade mode through its table row at position 128 on two 1280x720 frames, one
// core, beside BM_memcpy_frame_1280x720. The map modes read fader map 0 when one is loaded,
// else a diagonal ramp put in its place; Source 3 as map stays off.
#include <algorithm>
#include <cstring>
#include <span>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"

namespace {
uint32_t* bench_b = nullptr;
uint32_t* fetch_target() { return frame_target; }
uint32_t* fetch_bench_b() { return bench_b; }

// A diagonal ramp as fader map 0 while no maps are loaded.
struct BenchMap {
  std::vector<uint8_t> plane;
  bool put = false;
  BenchMap() {
    if (fader_map_count > 0) return;
    plane.resize(static_cast<size_t>(kBenchW) * (kBenchH + 1));
    for (int y = 0; y < kBenchH; ++y)
      for (int x = 0; x < kBenchW; ++x)
        plane[static_cast<size_t>(y) * kBenchW + x] = static_cast<uint8_t>((x + y) * 255 / (kBenchW + kBenchH));
    fader_maps[0].picture = image{1, kBenchW, kBenchH, plane.data(), nullptr, nullptr, 0};
    fader_map_count = 1;
    put = true;
  }
  ~BenchMap() {
    if (!put) return;
    fader_maps[0].picture = image{};
    fader_map_count = 0;
  }
};

void BM_xfade_mode(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();  // the colour table of the table-driven blends
  BenchMap map;
  const int mode = static_cast<int>(state.range(0));
  auto a = bench_frame(kBenchW, kBenchH, 1), b0 = bench_frame(kBenchW, kBenchH, 2);
  // B 128 bytes into its block, as the engine's frame pool staggers its frames.
  std::vector<uint32_t> b_block(b0.size() + 32);
  std::copy(b0.begin(), b0.end(), b_block.begin() + 32);
  std::span<uint32_t> b(b_block.data() + 32, b0.size());
  std::vector<uint32_t> work(a.size() + kBenchW), spare(a.size() + kBenchW);
  const auto a0 = a;
  uint32_t* const keep_target = frame_target;
  uint32_t* const keep_work = frame_work;
  uint32_t** const keep_result = xfade_result;
  frame_target = a.data();
  frame_work = work.data();
  xfade_result = &frame_target;
  bench_b = b.data();
  xfade_fetch_a = fetch_target;
  xfade_fetch_b = fetch_bench_b;
  mix_state.fader_outline = 0;
  mix_state.fader_map_3rd = 0;
  mix_state.fader_map = 0;
  mix_state.fader_rotate_pos = 0;
  xfade_ctx ctx{};
  for (auto _ : state) {
    ctx.position = 128;
    ctx.param[0] = 0;
    ctx.fader_slot = 1;
    ctx.input = nullptr;
    xfade_modes[mode].proc(XFADE_MSG_RENDER, &ctx);
    benchmark::DoNotOptimize(frame_target);
    benchmark::ClobberMemory();
    state.PauseTiming();
    // Keep the data from drifting towards one picture.
    std::memcpy(frame_target, a0.data(), a0.size() * 4);
    state.ResumeTiming();
  }
  xfade_fetch_a = xfade_fetch_none;
  xfade_fetch_b = xfade_fetch_none;
  frame_target = keep_target;
  frame_work = keep_work;
  xfade_result = keep_result;
  state.SetLabel(xfade_modes[mode].name);
  bench_set_fps(state);
}
BENCHMARK(BM_xfade_mode)->DenseRange(0, xfade_mode_count - 1)->Unit(benchmark::kMicrosecond);
}  // namespace

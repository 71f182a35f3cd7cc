/*
 * Times the render source's SRC_MSG_RENDER message while the shared frame_mix pointers lead to
 * eight generated pictures, then gives the pool its own pointers back.
 */
#include <cstring>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "mixer/mix_frame.h"
#include "sources/media/render_src.h"

// The "render" source's replay of one ring slot into a row's frame, 1280x720.
static void BM_render_src_replay_1280x720(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> ring[8];
  uint32_t* keep[8];
  // Only the pointers are saved. They have to go back before ring is destroyed, or the pool would
  // keep addresses of freed vectors.
  std::memcpy(keep, frame_pool.frame_mix, sizeof keep);
  for (int s = 0; s < 8; ++s) {
    ring[s] = bench_frame(kBenchW, kBenchH + 1, static_cast<uint32_t>(s + 1));
    frame_pool.frame_mix[s] = ring[s].data();
  }
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  render_params p{};
  int32_t pos = 0;
  for (auto _ : state) {
    p.render_pos = pos;
    // 3 and 8 share no factor, so the positions run 0, 3, 6, 1, 4, 7, 2, 5 and reach each slot
    // before one repeats.
    pos = (pos + 3) & 7;
    source_ctx ctx{};
    ctx.params = &p;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    render_proc(SRC_MSG_RENDER, &ctx);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  std::memcpy(frame_pool.frame_mix, keep, sizeof keep);
  bench_set_fps(state);
}
BENCHMARK(BM_render_src_replay_1280x720);

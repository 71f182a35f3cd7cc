// One source in row 1 at the benchmark size: reset, its lines, then a tick (if asked) and a
// render per iteration on a 20-ms clock. `ready` fills the pools first, `release` empties them.
#pragma once
#include <cstdint>
#include <vector>

#include "bench/bench_util.h"
#include "core/clock.h"
#include "gfx/imgcache.h"
#include "sources/host/source_host.h"

inline void bench_source_run(benchmark::State& state, source_proc proc, const std::vector<const char*>& lines,
                             bool ticks, void (*ready)(), void (*release)()) {
  BenchScreen screen;
  frame_alloc_all();
  ready();
  source_ctx reset{};
  proc(SRC_MSG_RESET, &reset);
  std::vector<uint8_t> block(static_cast<const uint8_t*>(reset.live_block),
                             static_cast<const uint8_t*>(reset.live_block) + reset.block_size);
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  uint32_t* f = frame.data();
  source_ctx c{};
  c.row = 1;
  c.params = block.data();
  c.frame = &f;
  for (const char* l : lines) {
    c.line = l;
    proc(SRC_MSG_LOAD_LINE, &c);
  }
  for (auto _ : state) {
    eng_time_ms += 20;
    c.time_step = 20;
    if (ticks) proc(SRC_MSG_TICK, &c);
    proc(SRC_MSG_RENDER, &c);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  release();
  imgcache_clear();
  frame_free_all();
}

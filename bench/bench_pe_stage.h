// Stage 0 of the post-effect chain on vectors for a benchmark's scope: the generated frame and
// the stage's two work frames (one row taller than the frame, as the chain makes them, the
// work frames cleared) and a settings block at its defaults; the stage's own pointers come
// back at the end. run() drives a process procedure on the frame, one call per iteration.
// bench_pe_render() runs a whole stage through the chain's procedure instead.
#pragma once
#include <vector>

#include "bench/bench_util.h"
#include "posteffects/chain/pe_chain.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"

// One frame of `stage` with `block` through the chain's procedure, unchained: a tick of
// `tick_ms` first where it is above 0 (generators and timed effects move on), then the render.
inline void bench_pe_render(int32_t stage, pe_settings* block, uint32_t** frame, int32_t tick_ms = 0) {
  if (tick_ms > 0) {
    source_ctx t{};
    t.row = static_cast<uint8_t>(stage);
    t.params = block;
    t.time_step = tick_ms;
    pe_proc(SRC_MSG_TICK, &t);
  }
  source_ctx c{};
  c.row = static_cast<uint8_t>(stage);
  c.params = block;
  c.frame = frame;
  c.chain_next = -1;
  pe_proc(SRC_MSG_RENDER, &c);
  benchmark::DoNotOptimize(*frame);
}

struct BenchPeStage {
  BenchScreen screen;
  std::vector<uint32_t> frame = bench_frame(), work, work2;
  uint32_t* keep_work = pe_work_frame(0);
  uint32_t* keep_work2 = pe_work_frame2(0);
  pe_settings block{};
  BenchPeStage() {
    const size_t n = size_t{kBenchW} * (kBenchH + 1);
    frame.resize(n);
    work.assign(n, 0);
    work2.assign(n, 0);
    pe_work_frame(0) = work.data();
    pe_work_frame2(0) = work2.data();
    pe_settings_defaults(&block);
  }
  ~BenchPeStage() {
    pe_work_frame(0) = keep_work;
    pe_work_frame2(0) = keep_work2;
  }
  BenchPeStage(const BenchPeStage&) = delete;
  BenchPeStage& operator=(const BenchPeStage&) = delete;

  source_ctx ctx(uint32_t** f) {
    source_ctx c{};
    c.row = 0;
    c.params = &block;
    c.frame = f;
    return c;
  }
  // The effect feeds on its own output from one iteration to the next.
  void run(benchmark::State& state, void (*process)(source_ctx*)) {
    uint32_t* f = frame.data();
    source_ctx c = ctx(&f);
    for (auto _ : state) {
      process(&c);
      benchmark::DoNotOptimize(f);
      benchmark::ClobberMemory();
    }
    bench_set_fps(state);
  }
};

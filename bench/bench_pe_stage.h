// Stage 0 of the post-effect chain on vectors for a benchmark's scope: the generated frame and
// the stage's two work frames (one row taller than the frame, as the chain makes them, the
// work frames cleared) and a settings block at its defaults; the stage's own pointers come
// back at the end. run() drives a process procedure on the frame, one call per iteration.
#pragma once
#include <vector>

#include "bench/bench_util.h"
#include "posteffects/chain/pe_chain.h"
#include "gfx/pe_kernels.h"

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

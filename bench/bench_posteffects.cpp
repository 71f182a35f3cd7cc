// The post-effect chain: the negate kernel, an empty stage's runner and the whole chain with
// NEGA at 4096x2160 (start-up included).
#include <cstring>

#include "bench/bench_pe_stage.h"
#include "bench/bench_util.h"
#include "posteffects/chain/pe_startup.h"
#include "gfx/pe_kernels.h"
#include "posteffects/posteffects.h"

namespace {
void BM_pe_negate(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  for (auto _ : state) {
    if (state.range(0)) pe_negate(f.data());
    else pe_negate_ref(f.data());
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_negate)->Arg(1)->Arg(0);

// A stage with nothing switched on: the sort and sixty predicates.
void BM_pe_empty_stage(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  source_ctx c{};
  c.row = 0;
  pe_proc(SRC_MSG_RESET, &c);
  pe_settings block;
  std::memcpy(&block, &pe_live_block, sizeof block);
  block.pos_gen = 0;
  uint32_t* frame = f.data();
  for (auto _ : state) bench_pe_render(0, &block, &frame);
  bench_set_fps(state);
}
BENCHMARK(BM_pe_empty_stage);

// Start-up at 4096x2160 (stage buffers, tables, lists) and one NEGA frame.
void BM_pe_chain_nega_4k(benchmark::State& state) {
  const int32_t w0 = screen_width, h0 = screen_height;
  screen_width = 4096;
  screen_height = 2160;
  auto f = bench_frame(4096, 2160);
  for (auto _ : state) {
    pe_proc(SRC_MSG_INIT, nullptr);
    source_ctx c{};
    c.row = 0;
    pe_proc(SRC_MSG_RESET, &c);
    pe_settings block;
    std::memcpy(&block, &pe_live_block, sizeof block);
    block.nega = 1;
    uint32_t* frame = f.data();
    bench_pe_render(0, &block, &frame);
  }
  pe_release();
  screen_width = w0;
  screen_height = h0;
  bench_set_fps(state);
}
BENCHMARK(BM_pe_chain_nega_4k)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

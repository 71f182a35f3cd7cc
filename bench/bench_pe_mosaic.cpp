// MOSAIC kinds, MOSAIC 8/16 kinds and VECTORIZE at 200 and 1000 points at 1280x720 on one core,
// each through its process procedure after the chain's start-up (weights, work frames, mesh
// arrays), beside BM_memcpy_frame_1280x720; the kernels' scalar forms for comparison.
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/kernels/mosaic.h"
#include "posteffects/posteffects.h"

namespace {
struct Started {
  BenchScreen screen;
  std::vector<uint32_t> picture = bench_frame();
  pe_settings block{};
  Started() {
    if (!coltab) gfx_init();
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    pe_settings_defaults(&block);
    std::memcpy(frame_pool.frame_main, picture.data(), picture.size() * 4);
  }
  ~Started() {
    pe_release();
    frame_free_all();
  }
  source_ctx ctx() {
    source_ctx c{};
    c.row = 0;
    c.params = &block;
    c.frame = &frame_pool.frame_main;
    return c;
  }
};

void BM_pe_fx_mosaic(benchmark::State& state) {
  Started s;
  s.block.mosaic = 1;
  s.block.mosaic_type = static_cast<uint8_t>(state.range(0));
  s.block.mosaic_size = 8;
  source_ctx c = s.ctx();
  for (auto _ : state) {
    pe_mosaic_process(&c);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_fx_mosaic)->ArgName("sqr_hor_ver")->Arg(0)->Arg(1)->Arg(2);

// Arg avx2 0 runs the bilinear kinds' plain vector rows instead of the AVX2 ones.
void BM_pe_fx_mosaic816(benchmark::State& state) {
  Started s;
  s.block.mosaic816 = 1;
  s.block.mosaic816_type = static_cast<uint8_t>(state.range(0));
  pe_mosaic_set_avx2(state.range(1) != 0);
  source_ctx c = s.ctx();
  for (auto _ : state) {
    pe_mosaic816_process(&c);
    benchmark::ClobberMemory();
  }
  pe_mosaic_set_avx2(true);
  bench_set_fps(state);
}
BENCHMARK(BM_pe_fx_mosaic816)
    ->ArgNames({"kind", "avx2"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1}})
    ->ArgsProduct({{1, 2, 4, 5}, {0}});

// The scalar bilinear form, for the ratio to the fast one.
void BM_pe_mosaic_bilinear_ref(benchmark::State& state) {
  Started s;
  std::vector<uint32_t> dst(s.picture.size());
  for (auto _ : state) {
    pe_mosaic_bilinear_ref(dst.data(), s.picture.data(), kBenchW, kBenchH, static_cast<int32_t>(state.range(0)), 0);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_mosaic_bilinear_ref)->ArgName("block")->Arg(8)->Arg(16);

// Each frame starts from the picture again (one frame copy inside the timing): the mesh
// replaces the frame it samples.
void BM_pe_fx_vectorize(benchmark::State& state) {
  Started s;
  s.block.vectorize = 1;
  s.block.vectorize_level = static_cast<int32_t>(state.range(0));
  s.block.vectorize_type = static_cast<uint8_t>(state.range(1));
  source_ctx c = s.ctx();
  for (auto _ : state) {
    std::memcpy(frame_pool.frame_main, s.picture.data(), s.picture.size() * 4);
    pe_vectorize_process(&c);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_fx_vectorize)->ArgNames({"points", "filled"})->Args({200, 1})->Args({1000, 1})->Args({200, 0})->Args({1000, 0});
}  // namespace

// The stroke painter with the clip player's paint-mode values (400 strokes, 75-segment chains,
// radii 8 to 16, tolerance 10) on a 1280x720 frame, recorder off, beside BM_memcpy_frame_1280x720.
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "core/rng.h"
#include "gfx/coltab.h"
#include "posteffects/painter/gpf_paint.h"

static void BM_pe_gpf_paint_clip_1280x720(benchmark::State& state) {
  BenchScreen scr;
  if (!coltab) gfx_init();
  std::vector<uint32_t> src = bench_frame(), dst(src.size());
  eng_srand(1);
  for (auto _ : state) {
    std::memset(dst.data(), 0, dst.size() * 4);
    pe_gpf_paint(dst.data(), 0, src.data(), 400, 75, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0,
                 nullptr);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_gpf_paint_clip_1280x720);

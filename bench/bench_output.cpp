// Output fill kernels at 1280x720, beside BM_memcpy_frame_1280x720.
#include <vector>

#include "app/disp_output.h"
#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/scale.h"

namespace {
// The braces zero every field not set here, so scan_first, nostretch, keep_aspect and crop_x0
// start at 0. scan_last is inclusive: 719 for the whole frame.
disp_output_params frame_params(int ow, int oh) {
  disp_output_params p{};
  p.frame_w = kBenchW;
  p.frame_h = kBenchH;
  p.surf_w = ow;
  p.surf_h = oh;
  p.scan_last = kBenchH - 1;
  return p;
}

// Taking the fill as a pointer lets the fast and the plain form share one loop. The source is
// const to both, so it needs no restoring between runs. The second argument is the row pitch in
// bytes, 1280 * 4 = 5120 for a 1280 wide surface.
void run_fill(benchmark::State& state, const disp_output_params& p,
              int (*fill)(uint8_t*, int32_t, const uint32_t*, const disp_output_params&)) {
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  auto src = bench_frame();
  std::vector<uint32_t> surf(static_cast<size_t>(p.surf_w) * p.surf_h);
  for (auto _ : state) {
    fill(reinterpret_cast<uint8_t*>(surf.data()), p.surf_w * 4, src.data(), p);
    benchmark::DoNotOptimize(surf.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

static void BM_output_copy_1280x720(benchmark::State& state) {
  run_fill(state, frame_params(kBenchW, kBenchH), disp_output_fill);
}
BENCHMARK(BM_output_copy_1280x720);

static void BM_output_copy_ref_1280x720(benchmark::State& state) {
  run_fill(state, frame_params(kBenchW, kBenchH), disp_output_fill_ref);
}
BENCHMARK(BM_output_copy_ref_1280x720);

// 1280x720 letter-boxed onto a 1280x1024 output.
static void BM_output_letterbox_1280x720(benchmark::State& state) {
  // 1024 - 720 leaves 304 output rows without picture.
  auto p = frame_params(1280, 1024);
  p.nostretch = 1;
  run_fill(state, p, disp_output_fill);
}
BENCHMARK(BM_output_letterbox_1280x720);

// Rows 100..619 stretched over the whole 1280x720 output.
static void BM_output_scanline_1280x720(benchmark::State& state) {
  auto p = frame_params(kBenchW, kBenchH);
  // Both ends count, so 520 rows become 720, about 1.38 output rows for each source row.
  p.scan_first = 100;
  p.scan_last = 619;
  run_fill(state, p, disp_output_fill);
}
BENCHMARK(BM_output_scanline_1280x720);

// Keep-aspect crop onto a 1024x768 output (160 columns each side).
static void BM_output_crop_1280x720(benchmark::State& state) {
  auto p = frame_params(1024, 768);
  p.keep_aspect = 1;
  // At 4:3 the 720 rows need 720 * 1024 / 768 = 960 columns. Of the 320 left over, half go on each
  // side: 160.
  p.crop_x0 = 160;
  run_fill(state, p, disp_output_fill);
}
BENCHMARK(BM_output_crop_1280x720);

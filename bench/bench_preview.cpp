// Preview kernels on a 1280x720 frame, beside BM_memcpy_frame_1280x720.
#include <vector>

#include "app/disp_shrink.h"
#include "bench/bench_util.h"
#include "core/mem.h"
#include "posteffects/posteffects.h"

namespace {
// Runs one preview kernel with the frame size set to the bench frame, restoring it after.
template <typename F>
void run_preview(benchmark::State& state, int sw, int sh, F kernel) {
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = kBenchW;
  screen_height = kBenchH;
  pe_proc(0, nullptr);  // builds pe_bilinear_weights
  auto src = bench_frame();
  std::vector<uint32_t> surf(static_cast<size_t>(sw) * sh);
  for (auto _ : state) {
    kernel(src.data(), reinterpret_cast<uint8_t*>(surf.data()), sw, sh, sw * 4);
    benchmark::DoNotOptimize(surf.data());
    benchmark::ClobberMemory();
  }
  screen_width = old_w;
  screen_height = old_h;
  bench_set_fps(state);
}
}  // namespace

// 1280x720 onto a 1024x768 surface: picture 1024 x 768 from the top.
static void BM_preview_fit_4x3_1280x720(benchmark::State& state) {
  run_preview(state, 1024, 768, disp_fit_4x3);
}
BENCHMARK(BM_preview_fit_4x3_1280x720);

static void BM_preview_bilinear_1024x768_1280x720(benchmark::State& state) {
  run_preview(state, 1024, 768,
              [](const uint32_t* s, uint8_t* d, int32_t dw, int32_t dh, int32_t pitch) {
                return disp_scale_bilinear_1024x768(s, d, pitch, dw, dh);
              });
}
BENCHMARK(BM_preview_bilinear_1024x768_1280x720);

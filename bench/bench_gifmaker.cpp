// The GIF maker's capture at 1280x720 output: one 512x512 frame cut out, quantised and added
// to the animation (auto snap at 25 frames/s needs this well under 40 ms), and the whole
// render message with the view and its rectangle.
#include <vector>

#include "bench/bench_util.h"
#include "core/cfg.h"
#include "gfx/coltab.h"
#include "gfx/gif_anim.h"
#include "tools/gifmaker.h"

namespace {
// Frames kept in one animation before it is begun again, so memory stays bounded.
constexpr int kFramesPerAnimation = 50;

gifmaker_params fixed_512() {
  cfg_reset();
  cfg_add_line("gifmaker_fixdim");
  gifmaker_params p{};
  gifmaker_defaults(&p);
  gifmaker_tick(&p);
  cfg_reset();
  return p;
}

// An animation that grew long is begun again outside the timing.
void bound_animation(benchmark::State& state, gifmaker_params* p) {
  if (p->frame_count < kFramesPerAnimation) return;
  state.PauseTiming();
  gif_anim_close();
  p->frame_count = 0;
  state.ResumeTiming();
}
}  // namespace

static void BM_gifmaker_frame_512x512(benchmark::State& state) {
  BenchScreen screen;
  row_offsets_build();
  gif_palette_332();
  const std::vector<uint32_t> output = bench_frame();
  gifmaker_params p = fixed_512();
  for (auto _ : state) {
    bound_animation(state, &p);
    gifmaker_capture_frame(&p, output.data());
  }
  gif_anim_close();
  gifmaker_release();
  bench_set_fps(state);
}
BENCHMARK(BM_gifmaker_frame_512x512)->Unit(benchmark::kMillisecond);

static void BM_gifmaker_render_1280x720(benchmark::State& state) {
  BenchScreen screen;
  row_offsets_build();
  gfx_init();
  gif_palette_332();
  const std::vector<uint32_t> output = bench_frame();
  std::vector<uint32_t> view(output.size() + kBenchW);
  gifmaker_params p = fixed_512();
  for (auto _ : state) {
    bound_animation(state, &p);
    p.add_request = 1;
    gifmaker_render(&p, output.data(), view.data());
  }
  gif_anim_close();
  gifmaker_release();
  bench_set_fps(state);
}
BENCHMARK(BM_gifmaker_render_1280x720)->Unit(benchmark::kMillisecond);

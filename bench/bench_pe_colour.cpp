// The per-pixel colour effects at 1280x720, each run through its own procedure on a stage
// block with only that effect set, and the colour kernels' fast and reference forms.
#include <cstring>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/pe_colour.h"
#include "core/mem.h"
#include "posteffects/posteffects.h"

namespace {
void BM_pe_hue_rotate(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  auto f = bench_frame();
  for (auto _ : state) {
    if (state.range(0)) pe_hue_rotate(f.data(), 200, -1);
    else pe_hue_rotate_ref(f.data(), 200, -1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_hue_rotate)->Arg(1)->Arg(0);

void BM_pe_posterize(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  for (auto _ : state) {
    // In place: the second pass sees its own output, but the work per byte is the same.
    if (state.range(0)) pe_posterize(f.data(), 37, -1);
    else pe_posterize_ref(f.data(), 37, -1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_posterize)->Arg(1)->Arg(0);

void BM_pe_curve_rgb(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  uint8_t t[256];
  pe_gamma_table(60, t);
  for (auto _ : state) {
    if (state.range(0)) pe_curve_rgb(f.data(), t, -1);
    else pe_curve_rgb_ref(f.data(), t, -1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_curve_rgb)->Arg(1)->Arg(0);

// One colour effect: its lines on a default block, its procedure on the frame.
void colour_effect(benchmark::State& state, void (*process)(source_ctx*), const char* const* lines, int n) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  auto f = bench_frame();
  source_ctx c{};
  c.row = 0;
  pe_proc(SRC_MSG_RESET, &c);
  pe_settings block;
  std::memcpy(&block, &pe_live_block, sizeof block);
  for (int i = 0; i < n; ++i) pe_parse_line(lines[i], &block, 0);
  uint32_t* frame = f.data();
  source_ctx r{};
  r.row = 0;
  r.params = &block;
  r.frame = &frame;
  for (auto _ : state) {
    process(&r);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

#define PE_COLOUR_BENCH(name, proc, ...)                     \
  void BM_pe_fx_##name(benchmark::State& state) {            \
    static const char* const lines[] = {__VA_ARGS__};        \
    colour_effect(state, proc, lines, sizeof lines / sizeof lines[0]); \
  }                                                          \
  BENCHMARK(BM_pe_fx_##name);

PE_COLOUR_BENCH(gray, pe_gray_process, "gray")
PE_COLOUR_BENCH(nega, pe_nega_process, "nega")
PE_COLOUR_BENCH(strobo, pe_strobo_process, "strobo", "strobo_xfd,on", "strobo_delay,100")
PE_COLOUR_BENCH(threshold_luma, pe_threshold_process, "trashhold,128,luma")
PE_COLOUR_BENCH(threshold_rgb, pe_threshold_process, "trashhold,128,rgb")
PE_COLOUR_BENCH(posterize, pe_posterize_process, "posterize,37")
PE_COLOUR_BENCH(hue, pe_hue_process, "hue,200")
PE_COLOUR_BENCH(saturation, pe_saturation_process, "saturation,100")
PE_COLOUR_BENCH(levels, pe_levels_process, "red_level,100", "blue_level,200")
PE_COLOUR_BENCH(gamma, pe_gamma_process, "gamma,60")
}  // namespace

namespace {
// Effects over the stage memories and the fader maps: a started chain at 1280x720.
void memory_effect(benchmark::State& state, void (*process)(source_ctx*), const char* const* lines, int n) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  frame_alloc_all();
  pe_proc(SRC_MSG_INIT, nullptr);
  auto f = bench_frame();
  source_ctx c{};
  c.row = 0;
  pe_proc(SRC_MSG_RESET, &c);
  pe_settings block;
  std::memcpy(&block, &pe_live_block, sizeof block);
  for (int i = 0; i < n; ++i) pe_parse_line(lines[i], &block, 0);
  std::memcpy(frame_pool.frame_main, f.data(), f.size() * 4);
  source_ctx r{};
  r.row = 0;
  r.params = &block;
  r.frame = &frame_pool.frame_main;
  for (auto _ : state) {
    process(&r);
    benchmark::ClobberMemory();
  }
  pe_release();
  frame_free_all();
  bench_set_fps(state);
}

#define PE_MEMORY_BENCH(name, proc, ...)                                \
  void BM_pe_fx_##name(benchmark::State& state) {                       \
    static const char* const lines[] = {__VA_ARGS__};                   \
    memory_effect(state, proc, lines, sizeof lines / sizeof lines[0]);  \
  }                                                                     \
  BENCHMARK(BM_pe_fx_##name);

PE_MEMORY_BENCH(feedback_out_cross, pe_feedback_out_process, "feedback,100,cross")
PE_MEMORY_BENCH(feedback_out_lumakey_down, pe_feedback_out_process, "feedback,100,lumakey", "feedback_level_dir,down")
PE_MEMORY_BENCH(feedback_out_offset, pe_feedback_out_process, "feedback,200,offset")
PE_MEMORY_BENCH(feedback_in, pe_feedback_in_process, "feedback")
}  // namespace

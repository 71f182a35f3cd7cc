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
// A kernel's fast (arg 1) and reference (arg 0) form over the frame, in place.
template <typename Fast, typename Ref>
void kernel_pair(benchmark::State& state, Fast fast, Ref ref) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  auto f = bench_frame();
  for (auto _ : state) {
    // In place: later passes see their own output, but the work per byte is the same.
    if (state.range(0)) fast(f.data());
    else ref(f.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}

void BM_pe_hue_rotate(benchmark::State& state) {
  kernel_pair(state, [](uint32_t* f) { pe_hue_rotate(f, 200, -1); }, [](uint32_t* f) { pe_hue_rotate_ref(f, 200, -1); });
}
BENCHMARK(BM_pe_hue_rotate)->Arg(1)->Arg(0);

void BM_pe_posterize(benchmark::State& state) {
  kernel_pair(state, [](uint32_t* f) { pe_posterize(f, 37, -1); }, [](uint32_t* f) { pe_posterize_ref(f, 37, -1); });
}
BENCHMARK(BM_pe_posterize)->Arg(1)->Arg(0);

uint8_t gamma60[256];
void BM_pe_curve_rgb(benchmark::State& state) {
  pe_gamma_table(60, gamma60);
  kernel_pair(state, [](uint32_t* f) { pe_curve_rgb(f, gamma60, -1); }, [](uint32_t* f) { pe_curve_rgb_ref(f, gamma60, -1); });
}
BENCHMARK(BM_pe_curve_rgb)->Arg(1)->Arg(0);

// One effect: its lines on a default block, its procedure on the frame. `started` runs the
// chain's start-up first (the stage memories and work frames) and renders on the pool's frame.
void effect_bench(benchmark::State& state, void (*process)(source_ctx*), const char* const* lines, int n,
                  bool started) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  if (started) {
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
  }
  auto f = bench_frame();
  source_ctx c{};
  c.row = 0;
  pe_proc(SRC_MSG_RESET, &c);
  pe_settings block;
  std::memcpy(&block, &pe_live_block, sizeof block);
  for (int i = 0; i < n; ++i) pe_parse_line(lines[i], &block, 0);
  uint32_t* local = f.data();
  uint32_t** frame = &local;
  if (started) {
    std::memcpy(frame_pool.frame_main, f.data(), f.size() * 4);
    frame = &frame_pool.frame_main;
  }
  source_ctx r{};
  r.row = 0;
  r.params = &block;
  r.frame = frame;
  for (auto _ : state) {
    process(&r);
    benchmark::ClobberMemory();
  }
  if (started) {
    pe_release();
    frame_free_all();
  }
  bench_set_fps(state);
}

#define PE_COLOUR_BENCH(name, proc, ...)                     \
  void BM_pe_fx_##name(benchmark::State& state) {            \
    static const char* const lines[] = {__VA_ARGS__};        \
    effect_bench(state, proc, lines, sizeof lines / sizeof lines[0], false); \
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
// Effects over the stage memories: a started chain.
#define PE_MEMORY_BENCH(name, proc, ...)                                \
  void BM_pe_fx_##name(benchmark::State& state) {                       \
    static const char* const lines[] = {__VA_ARGS__};                   \
    effect_bench(state, proc, lines, sizeof lines / sizeof lines[0], true);  \
  }                                                                     \
  BENCHMARK(BM_pe_fx_##name);

PE_MEMORY_BENCH(feedback_out_cross, pe_feedback_out_process, "feedback,100,cross")
PE_MEMORY_BENCH(feedback_out_lumakey_down, pe_feedback_out_process, "feedback,100,lumakey", "feedback_level_dir,down")
PE_MEMORY_BENCH(feedback_out_offset, pe_feedback_out_process, "feedback,200,offset")
PE_MEMORY_BENCH(feedback_in, pe_feedback_in_process, "feedback")
}  // namespace

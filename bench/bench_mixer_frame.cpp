// The whole mixer frame at 1280x720: three faders at 128 in "cross" and the master stage on
// (contrast, brightness, colorize), beside memcpy. Rows are drawn by copying a prepared
// picture, so the figure is the mixer's own work plus one copy per row it renders.
#include <cstring>
#include <vector>

#include "app/eng_loop.h"
#include "app/eng_render.h"
#include "app/engine.h"
#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gui/gui.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"

namespace {
std::vector<uint32_t> bench_rows[4];

void copy_row(int32_t row, uint32_t* frame) {
  if (row < 0 || row > 3) return;
  std::memcpy(frame, bench_rows[row].data(), bench_rows[row].size() * 4);
}

struct mixer_bench_world {
  BenchScreen screen;
  source_proc keep_pfx = src_pfx_proc;
  uint8_t keep_mode = eng_render_mode;

  mixer_bench_world(uint8_t render_mode, bool heavy) {
    static bool tables = false;
    if (!tables) gfx_init();
    tables = true;
    for (int r = 0; r < 4; ++r) bench_rows[r] = bench_frame(kBenchW, kBenchH, 11u + r);
    frame_alloc_all();
    faders_init();
    mix_init();
    mix_reset();
    frame_target = frame_pool.frame_main;
    src_pfx_proc = nullptr;
    src_set_test_render(copy_row);
    gui_view_mode = 0;
    mixer_state& m = mix_state;
    m.cross_fade_work = m.cross_fade2_work = m.cross_fade3_work = 128;
    m.contrast = 30;
    m.brightness = 80;
    m.colorize = 20;
    m.colorize_color = 100;
    if (heavy) {
      m.blur = 40;
      m.time_distort = 64;
      m.time_distort_type = 1;
    }
    eng_render_mode = render_mode;
    eng_render_start();
  }
  ~mixer_bench_world() {
    eng_render_stop();
    src_set_test_render(nullptr);
    src_pfx_proc = keep_pfx;
    eng_render_mode = keep_mode;
    faders_release();
    frame_free_all();
  }
};

void run_mixer_frame(benchmark::State& state, uint8_t render_mode, bool heavy) {
  mixer_bench_world w(render_mode, heavy);
  for (auto _ : state) {
    // With workers the rows come ready before the frame: only mix_frame is timed.
    if (render_mode != 0) state.PauseTiming();
    eng_row_step();
    if (render_mode != 0) state.ResumeTiming();
    mix_frame(20);
    benchmark::DoNotOptimize(frame_output);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

static void BM_mixer_frame_cross128_mode0_1280x720(benchmark::State& state) {
  run_mixer_frame(state, 0, false);
}
BENCHMARK(BM_mixer_frame_cross128_mode0_1280x720)->Unit(benchmark::kMillisecond);

static void BM_mixer_frame_cross128_mode4_1280x720(benchmark::State& state) {
  run_mixer_frame(state, 4, false);
}
BENCHMARK(BM_mixer_frame_cross128_mode4_1280x720)->Unit(benchmark::kMillisecond);

// The same with the motion blur and the interpolated time distort on as well.
static void BM_mixer_frame_cross128_blur_distort_mode0_1280x720(benchmark::State& state) {
  run_mixer_frame(state, 0, true);
}
BENCHMARK(BM_mixer_frame_cross128_blur_distort_mode0_1280x720)->Unit(benchmark::kMillisecond);

// The effect rows alone: a shift of 7 rows and 13 pixels with a shear of 3 per row.
static void BM_mix_effect_rows_1280x720(benchmark::State& state) {
  mixer_bench_world w(0, false);
  auto src = bench_frame();
  std::memcpy(frame_target, src.data(), src.size() * 4);
  mixer_state& m = mix_state;
  for (auto _ : state) {
    m.effect_row_start = 7;
    m.effect_row_start_add = 0;
    m.effect_row_pos = 13;
    m.effect_row_pos_add = 1;  // travel on, so the start is kept
    m.effect_row_size = 3;
    mix_effect_rows(0);
    benchmark::DoNotOptimize(frame_target);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_mix_effect_rows_1280x720);

// The test card scaled up to 1280x720 with its noise box and clock.
static void BM_mix_test_card_1280x720(benchmark::State& state) {
  mixer_bench_world w(0, false);
  for (auto _ : state) {
    mix_test_card_draw(frame_output, "121226-123457");
    benchmark::DoNotOptimize(frame_output);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_mix_test_card_1280x720);

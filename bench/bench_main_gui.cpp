// The operator GUI's frame at 1600 x 900 over a 1280 x 720 output: a frame with nothing
// changed (preview fit and the copy into a window buffer included) and a full redraw.
#include <vector>

#include "app/gui_run.h"
#include "bench/bench_util.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "console/gui_main.h"

namespace {
constexpr int32_t kGuiW = 1600, kGuiH = 900;

// Sets up the GUI over a made-up output frame and undoes it at the end. The member initialisers
// run before the constructor body, so the keep_ fields hold the old globals before these are
// overwritten.
struct main_gui_bench {
  std::vector<uint32_t> frame = bench_frame();
  std::vector<uint32_t> window = std::vector<uint32_t>(size_t(kGuiW) * kGuiH);
  int32_t keep_w = screen_width, keep_h = screen_height;
  uint32_t* keep_output = frame_output;
  main_gui_bench() {
    screen_width = kBenchW;
    screen_height = kBenchH;
    frame_output = frame.data();
    gui_preview_fill = app_gui_preview_fill;
    gui_main_bringup(kGuiW, kGuiH);
    // Four untimed passes get the first drawing out of the way, so the unchanged-frame benchmark
    // does not count it.
    for (int i = 0; i < 4; ++i) pass();
  }
  ~main_gui_bench() {
    gui_main_shutdown();
    gui_preview_fill = nullptr;
    frame_output = keep_output;
    screen_width = keep_w;
    screen_height = keep_h;
  }
  // One pass is a GUI frame drawn into gui_main_pixels with rows of 6400 bytes, then its copy into
  // the window buffer.
  void pass() {
    gui_main_frame(gui_main_pixels, kGuiW * 4);
    app_gui_copy_to(reinterpret_cast<uint8_t*>(window.data()), kGuiW * 4, kGuiW, kGuiH);
  }
};

void BM_main_gui_frame_1600x900(benchmark::State& state) {
  main_gui_bench b;
  for (auto _ : state) {
    b.pass();
    benchmark::DoNotOptimize(b.window.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_main_gui_frame_1600x900);

void BM_main_gui_full_redraw_1600x900(benchmark::State& state) {
  main_gui_bench b;
  for (auto _ : state) {
    // Raised again before each pass, so no iteration depends on the flag surviving the one before.
    gui_full_redraw = 1;
    b.pass();
    benchmark::DoNotOptimize(b.window.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_main_gui_full_redraw_1600x900);
}  // namespace

// The GUI's per-frame costs: a full text-screen repaint at 1920x1080, the idle pass over a
// still screen, a solid fill and a picture copy at 1280x720, one shrink step at 1280x720.
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "console/gui_main.h"
#include "gfx/image.h"
#include "gui/gui.h"
#include "gui/gui_prims.h"
#include "gui/gui_shrink.h"
#include "gui/gui_text.h"

namespace {
// A GUI on a surface of w x h with every cell holding a character.
std::vector<uint32_t> gui_bench_surface(int w, int h) {
  std::vector<uint32_t> s(size_t(w) * h, 0);
  gui_surface_reset(w, h);
  // The surface points into the vector's heap buffer. Returning the vector hands that same buffer
  // to the caller, so the pointer holds for as long as the caller keeps the result, even where s
  // is not used by name.
  gui_surface.pixels = s.data();
  gui_surface.pitch = w * 4;
  gui_dirty_on = 0;
  // The codes run from 33 to 122, so no cell is a space; row 2, column 80 gives 33 + 94 % 90 = 37.
  for (int r = 0; r < gui_rows; ++r)
    for (int c = 0; c < gui_cols; ++c) gui_cell.chr[r * gui_cols + c] = static_cast<uint8_t>(33 + (r * 7 + c) % 90);
  return s;
}

void BM_gui_text_repaint_1920x1080(benchmark::State& state) {
  auto s = gui_bench_surface(1920, 1080);
  for (auto _ : state) {
    // Every cell is marked again in each iteration, since a redraw of unchanged cells would not
    // measure a full repaint.
    gui_cells_invalidate(0, 0, gui_cols, gui_rows);
    redraw_count = 1;
    gui_cells_redraw(s.data(), 1920 * 4);
    benchmark::DoNotOptimize(s.data());
  }
  redraw_count = 2;
  bench_set_fps(state);
}
BENCHMARK(BM_gui_text_repaint_1920x1080);

void BM_gui_idle_pass_1920x1080(benchmark::State& state) {
  auto s = gui_bench_surface(1920, 1080);
  // These untimed passes paint the freshly filled cells first, so that the loop meets a screen
  // with nothing new on it.
  for (int i = 0; i < 3; ++i) gui_cells_redraw(s.data(), 1920 * 4);
  for (auto _ : state) {
    gui_frame(reinterpret_cast<uint8_t*>(s.data()), 0, 1920 * 4);
    benchmark::DoNotOptimize(s.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_gui_idle_pass_1920x1080);

void BM_gui_fill_rect_1280x720(benchmark::State& state) {
  auto s = gui_bench_surface(kBenchW, kBenchH);
  const uint8_t c[3] = {10, 20, 30};
  for (auto _ : state) {
    // The second corner is the last pixel itself, 1279 and 719, not the width and height.
    gui_fill_rect(0, 0, kBenchW - 1, kBenchH - 1, c);
    benchmark::DoNotOptimize(s.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_gui_fill_rect_1280x720);

void BM_gui_blit_1280x720(benchmark::State& state) {
  auto s = gui_bench_surface(kBenchW, kBenchH);
  auto f = bench_frame();
  // The picture only borrows f's pixels, so f must outlive it and nothing here frees them.
  const image pic{2, kBenchW, kBenchH, reinterpret_cast<uint8_t*>(f.data()), nullptr, nullptr, 0};
  for (auto _ : state) {
    gui_blit(0, 0, -1, -1, &pic, 0, 0);
    benchmark::DoNotOptimize(s.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_gui_blit_1280x720);

void BM_gui_shrink_step_1280x720(benchmark::State& state) {
  auto s = gui_bench_surface(kBenchW, kBenchH);
  auto f = bench_frame();
  // The calls with 0 and 63 stay outside the timing, one before the loop and one after it. The
  // loop repeats the same step, 20, on the same buffer.
  gui_shrink_step(f.data(), kBenchW * 4, 0);
  for (auto _ : state) {
    gui_shrink_step(f.data(), kBenchW * 4, 20);
    benchmark::DoNotOptimize(f.data());
  }
  gui_shrink_step(f.data(), kBenchW * 4, 63);
  bench_set_fps(state);
}
BENCHMARK(BM_gui_shrink_step_1280x720);
}  // namespace

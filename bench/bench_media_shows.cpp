// geoplay and slider renders at 1280x720: a line video as its colour grid and as filled
// strokes, and a slide show's still part (one copy) and cross part (copy and blend).
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "sources/media/geoplay.h"
#include "sources/media/slider.h"

namespace {
// Twelve strokes of sixteen points over the frame, then the 30 x 17 grid.
std::vector<uint8_t> line_video(int frames) {
  // One frame is twelve strokes of 42 bytes, a ten-byte head and sixteen x, y pairs, then 1539
  // bytes for the grid: 2043 bytes in all, or 16344 for eight frames.
  std::vector<uint8_t> out;
  for (int f = 0; f < frames; ++f) {
    for (int s = 0; s < 12; ++s) {
      const double ph = f * 0.1 + s * 0.52;
      // Maps -1..1 to 7..247, so a coordinate can never be 0xFF, the byte that opens a stroke. The
      // fixed head bytes stay below it too.
      auto c = [](double v) { return static_cast<uint8_t>(127 + 120 * v); };
      out.insert(out.end(), {0xFF, 0xFF, c(std::cos(ph)), c(std::sin(ph)), c(std::cos(ph + 1)),
                             c(std::sin(ph * 2)), 200, static_cast<uint8_t>(s * 20), 90, 230});
      for (int k = 0; k < 16; ++k) {
        out.push_back(c(std::cos(ph * (1 + k % 3) + k)));
        out.push_back(c(std::sin(ph * 1.7 + k * 0.8)));
      }
    }
    for (int i = 0; i < 7; ++i) out.push_back(0xFF);
    out.push_back(30);
    out.push_back(17);
    // 1530 bytes are three for each of the 30 x 17 cells; the cast keeps the low eight bits, so
    // the values wrap.
    for (int i = 0; i < 1530; ++i) out.push_back(static_cast<uint8_t>(i * 7 + f));
  }
  return out;
}

void geoplay_bench(benchmark::State& state, uint8_t disp, int32_t fill_freq, int32_t alfa) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  std::vector<uint8_t> data = line_video(8);
  static geoplay_video v;
  v.data = data.data();
  v.size = static_cast<int32_t>(data.size());
  geoplay_index_frames(&v);
  // The slot receives a plain copy of the descriptor, whose data pointer still refers to the local
  // vector. That is why the video count goes back to 0 before this function returns.
  std::memcpy(&geoplay_videos[0], &v, sizeof v);
  geoplay_video_count = 1;
  geoplay_params p{};
  p.disp_type = disp;
  p.fill = 1;
  p.fill_freq = fill_freq;
  p.fill_alfa = alfa;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  int k = 0;
  for (auto _ : state) {
    // Steps through the indexed frames in a circle, so eight frames give 0 to 7 and then 0 again.
    // The remainder needs a frame count above zero.
    p.cur_frame = k++ % v.frame_count;
    geoplay_draw(&p, frame.data(), 0);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  geoplay_video_count = 0;
  bench_set_fps(state);
}
void BM_geoplay_grid_1280x720(benchmark::State& s) { geoplay_bench(s, 0, 1, 255); }
void BM_geoplay_strokes_filled_1280x720(benchmark::State& s) { geoplay_bench(s, 1, 1, 255); }
void BM_geoplay_strokes_blended_1280x720(benchmark::State& s) { geoplay_bench(s, 1, 1, 128); }
BENCHMARK(BM_geoplay_grid_1280x720);
BENCHMARK(BM_geoplay_strokes_filled_1280x720);
BENCHMARK(BM_geoplay_strokes_blended_1280x720);

void slider_bench(benchmark::State& state, int32_t phase, uint8_t transition) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  // The current picture is 1080 rows high against a frame of 720, which leaves 360 rows for the
  // scroll to move over.
  std::vector<uint32_t> a = bench_frame(kBenchW, kBenchH * 3 / 2, 1);
  std::vector<uint32_t> b = bench_frame(kBenchW, kBenchH, 7);
  slider_banks[0].still_ms = 1000;
  slider_banks[0].cross_ms = 500;
  slider_banks[0].transition = transition;
  slider_params p{};
  p.bank = 0;
  p.scroll = 1;
  p.still_ms = 1000;
  p.cross_ms = 500;
  // The phase picks the part of the show: 400 lies within the 1000 ms still, while 1200 is 200 ms
  // into the 500 ms cross, or 40 percent of it.
  p.phase_ms = phase;
  // Both images only borrow the vectors' memory, so they are not freed here and the vectors must
  // outlive the loop.
  p.cur = image{2, kBenchW, kBenchH * 3 / 2, reinterpret_cast<uint8_t*>(a.data()), nullptr, nullptr, 0};
  p.next = image{2, kBenchW, kBenchH, reinterpret_cast<uint8_t*>(b.data()), nullptr, nullptr, 0};
  p.cur_index = 0;
  p.next_index = 1;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  for (auto _ : state) {
    slider_render(&p, frame.data(), 0);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  slider_banks[0] = slider_bank{};
  bench_set_fps(state);
}
void BM_slider_still_scroll_1280x720(benchmark::State& s) { slider_bench(s, 400, 0); }
void BM_slider_cross_fade_1280x720(benchmark::State& s) { slider_bench(s, 1200, 0); }
void BM_slider_cross_additive_1280x720(benchmark::State& s) { slider_bench(s, 1200, 1); }
void BM_slider_cross_lumakey_1280x720(benchmark::State& s) { slider_bench(s, 1200, 2); }
BENCHMARK(BM_slider_still_scroll_1280x720);
BENCHMARK(BM_slider_cross_fade_1280x720);
BENCHMARK(BM_slider_cross_additive_1280x720);
BENCHMARK(BM_slider_cross_lumakey_1280x720);
}  // namespace

// Polygon fill on a 1280 x 720 frame: a quadrilateral over most of the frame and a 64-point
// ellipse, opaque and blended.
#include <cmath>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/polyfill.h"

namespace {
// Times gfx_fill_polygon on one shape and one opacity per benchmark. The frame size is a pair of
// globals shared with the rest of the program, so it is set to the bench size before the loop and
// put back afterwards. The frame is not refilled between iterations: a blended run keeps drawing
// over its own earlier result.
void poly_bench(benchmark::State& state, const std::vector<poly_point>& pts, uint8_t opacity) {
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = kBenchW;
  screen_height = kBenchH;
  if (!coltab) gfx_init();
  auto frame = bench_frame();
  const uint8_t rgb[3] = {200, 120, 40};
  for (auto _ : state) {
    gfx_fill_polygon(frame.data(), rgb, pts.data(), static_cast<int>(pts.size()), opacity);
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
  screen_width = old_w;
  screen_height = old_h;
}

std::vector<poly_point> quad() {
  return {{40.5f, 20.25f}, {1250.f, 60.f}, {1200.f, 700.5f}, {10.f, 690.f}};
}

std::vector<poly_point> ellipse() {
  std::vector<poly_point> p;
  for (int k = 0; k < 64; ++k) {
    // Steps of 1/64 turn round the centre (640, 360): k = 0 gives (1240, 360) and k = 16 gives
    // (640, 700), so the shape stays inside the frame. The first point is not repeated at the end.
    const double a = k * 2 * M_PI / 64;
    p.push_back({float(640 + 600 * std::cos(a)), float(360 + 340 * std::sin(a))});
  }
  return p;
}
}  // namespace

static void BM_fill_polygon_quad_opaque_1280x720(benchmark::State& s) { poly_bench(s, quad(), 255); }
static void BM_fill_polygon_quad_blend_1280x720(benchmark::State& s) { poly_bench(s, quad(), 128); }
static void BM_fill_polygon_ellipse64_opaque_1280x720(benchmark::State& s) { poly_bench(s, ellipse(), 255); }
static void BM_fill_polygon_ellipse64_blend_1280x720(benchmark::State& s) { poly_bench(s, ellipse(), 128); }
BENCHMARK(BM_fill_polygon_quad_opaque_1280x720);
BENCHMARK(BM_fill_polygon_quad_blend_1280x720);
BENCHMARK(BM_fill_polygon_ellipse64_opaque_1280x720);
BENCHMARK(BM_fill_polygon_ellipse64_blend_1280x720);

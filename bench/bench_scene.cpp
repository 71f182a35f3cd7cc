#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "glout/glout.h"
#include "gfx/image.h"
#include "mixer/xfade/fader_maps.h"
#include "platform/plat_gl.h"
#include "scene/asd.h"
#include "scene/scene.h"
#include "scene/scene_part.h"

namespace {
void set_percentiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}
}  // namespace

// What the tick does with a new picture of the demo: the copy into the published frame, map
// 1's mask and its thumbnail, at 1280x720.
static void BM_asd_publish_1280x720(benchmark::State& state) {
  BenchScreen screen;
  for (int i = 0; i < 2; ++i) {
    img_alloc8(&fader_maps[i].picture, kBenchW, kBenchH);
    img_alloc8(&fader_maps[i].thumb, 32, 24);
  }
  fader_map_count = 2;
  auto src = bench_frame();
  for (uint32_t& p : src) p |= (p * 2654435761u) & 0xFF000000u;
  for (auto _ : state) {
    asd_publish(reinterpret_cast<const uint8_t*>(src.data()), kBenchW, kBenchH);
    benchmark::DoNotOptimize(fader_maps[1].picture.pixels);
    benchmark::ClobberMemory();
  }
  fader_maps_release();
  asd_publish_reset();
  bench_set_fps(state);
}
BENCHMARK(BM_asd_publish_1280x720);

// One frame of the demo part, scene 0 (clear, set-up, blit and read-back of 1280x720), on
// Mesa's software rasteriser; the frame's 1 ms pause is left out. Run with LP_NUM_THREADS=2
// and unset.
static void BM_scene_frame_fx0_1280x720(benchmark::State& state) {
  BenchScreen screen;
  if (!glshaders(kBenchW, kBenchH) || !scene_create_part(0, 0)) {
    state.SkipWithError("no EGL/OpenGL context");
    glout_shutdown();
    return;
  }
  std::vector<double> ms;
  float te = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    scene_app_main.part->render(0, te, te, 0, 0, 0);
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    te += 0.04f;
    benchmark::DoNotOptimize(scene_pixels());
  }
  set_percentiles(state, ms);
  scene_release_part();
  glout_shutdown();
  bench_set_fps(state);
}
BENCHMARK(BM_scene_frame_fx0_1280x720)->UseRealTime();

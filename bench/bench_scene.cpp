#include <algorithm>
#include <cstdio>
#include <string>
#include <chrono>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>

#include "bench/bench_util.h"
#include "core/pack.h"
#include "data/gen/gen_figure.h"
#include "glout/glout.h"
#include "gfx/image.h"
#include "mixer/xfade/fader_maps.h"
#include "platform/plat_gl.h"
#include "scene/asd.h"
#include "scene/scene.h"
#include "scene/scene_part.h"
#include "scene/toolkit/scene_mesh.h"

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

// One frame of the mesh scenes on the shipped meshes (scene 6: 27 spikes through slot 7; scene
// 7: the plek through slot 8), render and read-back of 1280x720 on Mesa's software rasteriser;
// the frame's 1 ms pause is left out. Run with LP_NUM_THREADS=2 and unset.
static void BM_scene_frame_mesh_1280x720(benchmark::State& state) {
  BenchScreen screen;
  const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
  if (pack_open(pack.c_str()) != 0) {
    state.SkipWithError("no data pack");
    return;
  }
  if (!glshaders(kBenchW, kBenchH) || !scene_create_part(0, 0)) {
    state.SkipWithError("no EGL/OpenGL context");
    glout_shutdown();
    pack_close();
    return;
  }
  const int32_t fx = static_cast<int32_t>(state.range(0));
  std::vector<double> ms;
  float t = 20;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    scene_app_main.part->render(fx, t, t, 0.5f, 0.5f, 0.25f);
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    t += 0.04f;
    benchmark::DoNotOptimize(scene_pixels());
  }
  set_percentiles(state, ms);
  scene_release_part();
  glout_shutdown();
  pack_close();
  bench_set_fps(state);
}
BENCHMARK(BM_scene_frame_mesh_1280x720)->Arg(6)->Arg(7)->UseRealTime();

// Reading a generated OBJ file of 100,000 triangles (a 224 x 224 grid of positions in the
// position//normal form), in triangles per second.
static void BM_scene_obj_load_100k(benchmark::State& state) {
  const int n = 224;
  std::string text = "o grid\nvn 0 1 0\n";
  char line[80];
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", x / 224.0, 0.01 * ((x * 7 + y * 3) % 5), y / 224.0);
      text += line;
    }
  int tris = 0;
  for (int y = 0; y + 1 < n && tris < 100000; ++y)
    for (int x = 0; x + 1 < n && tris < 100000; ++x) {
      const int a = y * n + x + 1;
      std::snprintf(line, sizeof line, "f %d//1 %d//1 %d//1\nf %d//1 %d//1 %d//1\n", a, a + 1, a + n + 1, a, a + n + 1,
                    a + n);
      text += line;
      tris += 2;
    }
  for (auto _ : state) {
    scene_mesh m;
    m.random_mirror = 0;
    scene_mesh_load_bytes(&m, "grid.obj", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0);
    benchmark::DoNotOptimize(m.vertices.data());
  }
  state.counters["triangles_per_s"] =
      benchmark::Counter(static_cast<double>(tris) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_scene_obj_load_100k)->Unit(benchmark::kMillisecond);

// One frame of the figure scenes (0: two rows, 2: the V with copies and outlines, 4: mesh 6 and
// the rising figure at t 27) with two generated walking figures, a 19-box part mesh and a box as
// mesh 6, without programs, render and read-back of 1280x720 on Mesa's software rasteriser.
static void BM_scene_frame_figures_1280x720(benchmark::State& state) {
  BenchScreen screen;
  if (!glshaders(kBenchW, kBenchH) || !scene_create_part(0, 0)) {
    state.SkipWithError("no EGL/OpenGL context");
    glout_shutdown();
    return;
  }
  auto* part = static_cast<Prototype_Part_main*>(scene_app_main.part);
  const std::filesystem::path bvh = std::filesystem::temp_directory_path() / "sorm_bench_walk.bvh";
  std::ofstream(bvh) << gen_walking_bvh(40);
  part->figure_a = new body(bvh.string());
  part->figure_b = new body(bvh.string());
  std::filesystem::remove(bvh);
  const std::string parts = gen_figure_parts_obj();
  scene_mesh_load_bytes(&part->mesh[0], "parts.obj", reinterpret_cast<const uint8_t*>(parts.data()), parts.size(), 0);
  const char* const box = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                          "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
  scene_mesh_load_bytes(&part->mesh[6], "box.obj", reinterpret_cast<const uint8_t*>(box), std::strlen(box), 0);
  const int32_t fx = static_cast<int32_t>(state.range(0));
  std::vector<double> ms;
  float t = fx == 4 ? 27 : 5;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    scene_app_main.part->render(fx, t, t, 0.5f, 0.5f, 0.25f);
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    t += 0.04f;
    benchmark::DoNotOptimize(scene_pixels());
  }
  set_percentiles(state, ms);
  scene_release_part();
  glout_shutdown();
  bench_set_fps(state);
}
BENCHMARK(BM_scene_frame_figures_1280x720)->Arg(0)->Arg(2)->Arg(4)->UseRealTime();

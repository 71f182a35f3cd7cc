// The drovnik source (compare BM_memcpy_frame_1280x720): the store's init (five scene builds)
// in seconds, a tick and render of each scene at 1280x720 and 1920x1080, every scene at its
// costliest settings (plain, banded alone, banded with the three other render threads), and the
// sort of the full 2,704-entry depth list.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bands.h"

#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "sources/productions/drovnik/drovnik.h"

namespace {
bool drovnik_bench_store() {
  static const bool built = [] {
    if (!coltab) gfx_init();
    pack_open("\"" SORM_BUILD_DIR "/sormandelix.dat\"");
    drovnik_init();
    return true;
  }();
  return built;
}
}  // namespace

static void BM_drovnik_init(benchmark::State& state) {
  if (!coltab) gfx_init();
  pack_open("\"" SORM_BUILD_DIR "/sormandelix.dat\"");
  for (auto _ : state) {
    drovnik_init();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_drovnik_init)->Unit(benchmark::kSecond)->Iterations(1);

// One scene at w x h: a row block set by its "scene" line, then a tick and a render per
// iteration with the clock 10 s past the reset (every timed step under way).
static void BM_drovnik_scene(benchmark::State& state) {
  drovnik_bench_store();
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = static_cast<int32_t>(state.range(1));
  screen_height = screen_width == 1280 ? 720 : 1080;
  std::vector<uint32_t> frame(static_cast<size_t>(screen_width) * (screen_height + 1));
  float* spec = eng_spectrum();
  for (int i = 0; i < 256; ++i) spec[i] = static_cast<float>(0.02 + 0.01 * std::sin(i * 0.3));
  eng_time_ms = 1000;
  drovnik_reset();
  drovnik_block b = drovnik_live;
  const std::string line = "scene," + std::to_string(state.range(0));
  source_ctx l{};
  l.params = &b;
  l.line = line.c_str();
  drovnik_proc(SRC_MSG_LOAD_LINE, &l);
  int32_t t = 11000;
  for (auto _ : state) {
    eng_time_ms = t += 20;
    uint32_t* var = frame.data();
    source_ctx m{};
    m.params = &b;
    m.time_step = 20;
    m.frame = &var;
    m.row = 1;
    drovnik_proc(SRC_MSG_TICK, &m);
    drovnik_proc(SRC_MSG_RENDER, &m);
    benchmark::DoNotOptimize(var);
    benchmark::ClobberMemory();
  }
  eng_time_ms = 0;
  screen_width = keep_w;
  screen_height = keep_h;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_drovnik_scene)->ArgsProduct({{0, 1, 2, 3, 4}, {1280, 1920}})->Unit(benchmark::kMillisecond);

// Scene s at its costliest: faces and particles on where its lines allow (scene 4 entered from
// scene 1 keeps the particles), a loud spectrum (scene 3's rings grow with it), the clock t
// seconds past the reset (the scenes change their reach over time). Path 0 draws the items
// one by one (the plain form), 1 records and draws them in bands on one thread, 2 the same
// inside a render pass whose three other threads have no row left and take bands (wall time).
static void BM_drovnik_worst(benchmark::State& state) {
  drovnik_bench_store();
  const int32_t scene = static_cast<int32_t>(state.range(0)), path = static_cast<int32_t>(state.range(2));
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = 1280;
  screen_height = 720;
  std::vector<uint32_t> frame(static_cast<size_t>(1280) * 721);
  float* spec = eng_spectrum();
  for (int i = 0; i < 256; ++i) spec[i] = static_cast<float>(0.9 + 0.1 * std::sin(i * 0.3));
  eng_time_ms = 1000;
  drovnik_reset();
  auto b = std::make_unique<drovnik_block>(drovnik_live);
  source_ctx l{};
  l.params = b.get();
  for (const std::string& line : {scene == 4 ? std::string("scene,1") : std::string(), std::string("type,0"),
                                 "scene," + std::to_string(scene)}) {
    l.line = line.c_str();
    if (!line.empty()) drovnik_proc(SRC_MSG_LOAD_LINE, &l);
  }
  int32_t t = 1000;
  source_ctx m{};
  m.params = b.get();
  m.time_step = 40;
  m.row = 1;
  // The ticks up to t, then one frame drawn, so the view fields the ticks read are the scene's.
  for (const int32_t end = 1000 + static_cast<int32_t>(state.range(1)) * 1000; t < end;) {
    eng_time_ms = t += 40;
    drovnik_proc(SRC_MSG_TICK, &m);
  }
  uint32_t* var = frame.data();
  m.frame = &var;
  m.time_step = 20;
  drovnik_frame(&m);
  for (auto _ : state) {
    eng_time_ms = t += 20;
    drovnik_proc(SRC_MSG_TICK, &m);
    if (path == 0) {
      drovnik_frame_ref(&m);
    } else if (path == 1) {
      drovnik_frame(&m);
    } else {
      row_bands_open(4);
      std::thread helpers[3];
      for (auto& h : helpers) h = std::thread(row_bands_help);
      drovnik_frame(&m);
      row_bands_help();
      for (auto& h : helpers) h.join();
    }
    benchmark::DoNotOptimize(var);
    benchmark::ClobberMemory();
  }
  eng_time_ms = 0;
  screen_width = keep_w;
  screen_height = keep_h;
  static const char* const paths[3] = {"plain", "banded", "banded, 3 helpers"};
  state.SetLabel("scene " + std::to_string(scene) + " at " + std::to_string(state.range(1)) + " s, " + paths[path]);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_drovnik_worst)
    ->ArgNames({"scene", "t", "path"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {6, 30, 90}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_drovnik_sort_2704(benchmark::State& state) {
  std::vector<drovnik_item> src(drovnik_sorted), work(drovnik_sorted);
  uint32_t x = 12345;
  for (int32_t i = 0; i < drovnik_sorted; ++i) {
    x = x * 1103515245u + 12345u;
    src[i] = {static_cast<float>(x >> 8) / 1000.0f, i, 0};
  }
  for (auto _ : state) {
    work = src;
    drovnik_sort_items(work.data(), drovnik_sorted);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_drovnik_sort_2704)->Unit(benchmark::kMicrosecond);

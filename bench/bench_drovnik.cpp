// The drovnik source (compare BM_memcpy_frame_1280x720): the store's init (five scene builds)
// in seconds, a tick and render of each scene at 1280x720 and 1920x1080, and the sort of the
// full 2,704-entry depth list.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

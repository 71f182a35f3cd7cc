// The poem visualiser's render at 1280x720: 100 and 1,000 words in the depth window, each
// scaled and added to the frame, with and without sentence lines and circles.
#include <string>
#include <vector>

#include "bench/bench_content.h"
#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/ttf.h"
#include "sources/scenes/text/poemviz.h"

namespace {
void poemviz_bench(benchmark::State& state) {
  const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
  if (pack_open(pack.c_str()) != 0 || pack_entry_offset("fonts/arial.ttf") == 0) {
    state.SkipWithError("no data pack with fonts");
    return;
  }
  BenchScreen screen;
  if (!coltab) gfx_init();
  gfx_ttf_init();
  bench_poemviz_words(static_cast<int32_t>(state.range(0)));
  poemviz_params p{};
  poemviz_reset(&p);
  p.banner = 0;
  poemviz_layout(&p, 1);
  p.pos_z = 5120;  // every word inside the depth window 0 .. 1024
  p.line = p.circ = state.range(1) ? 1 : 0;
  p.col_grad = 1;
  p.rot_yadd = 20000;
  std::vector<uint32_t> frame = bench_frame();
  eng_time_ms = 0;
  for (auto _ : state) {
    eng_time_ms += 20;
    poemviz_render(&p, frame.data(), 0);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  poemviz_entries_free();
  pack_close();
}
}  // namespace

// Second argument: sentence lines and circles on (1) or off (0).
BENCHMARK(poemviz_bench)
    ->Name("BM_poemviz_render_1280x720")
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);

// The whole post-effect chain with each demo combo on stage 0 at 1280x720, and four stages at
// once on four threads (as render mode 4 runs the rows), each stage with another combo. The
// ratio to BM_memcpy_frame_1280x720 shows each chain's cost in memcpy frame times.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_pe_stage.h"
#include "bench/bench_util.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo.h"
#include "posteffects/posteffects.h"

namespace {
// The chain started at 1280x720 with the pack and the demo combos (loose files under the
// build folder's dat/, where scripts/bench.sh runs).
struct ComboChain {
  BenchScreen screen;
  ComboChain() {
    if (!coltab) gfx_init();
    const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
    pack_open(pack.c_str());
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
    combo_load_all();
  }
  ~ComboChain() {
    combo_release();
    pe_release();
    frame_free_all();
    pack_close();
  }
};

std::vector<int32_t> used_rows() {
  std::vector<int32_t> rows;
  for (int32_t r = 0; r < combo_rows; ++r)
    if (combo_table[r].used && combo_table[r].settings) rows.push_back(r);
  return rows;
}

// Each frame ticks 20 ms, as at 50 frames a second.
constexpr int32_t kTickMs = 20;

void BM_pe_combo_stage0(benchmark::State& state) {
  ComboChain chain;
  const std::vector<int32_t> rows = used_rows();
  const size_t k = static_cast<size_t>(state.range(0));
  if (k >= rows.size()) {
    state.SkipWithError("no such demo combo");
    return;
  }
  pe_settings block;
  std::memcpy(&block, combo_table[rows[k]].settings, sizeof block);
  const auto picture = bench_frame();
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  std::memcpy(frame.data(), picture.data(), picture.size() * 4);
  uint32_t* f = frame.data();
  for (auto _ : state) bench_pe_render(0, &block, &f, kTickMs);
  state.SetLabel(combo_table[rows[k]].name);
  bench_set_fps(state);
}
BENCHMARK(BM_pe_combo_stage0)->DenseRange(0, 20, 1);

// One iteration: the four stages render one frame each, side by side.
void BM_pe_combo_four_stages(benchmark::State& state) {
  ComboChain chain;
  const std::vector<int32_t> rows = used_rows();
  if (rows.size() < 4) {
    state.SkipWithError("fewer than four demo combos");
    return;
  }
  const auto picture = bench_frame();
  pe_settings blocks[4];
  std::vector<uint32_t> frames[4];
  uint32_t* f[4];
  for (int s = 0; s < 4; ++s) {
    std::memcpy(&blocks[s], combo_table[rows[(static_cast<size_t>(state.range(0)) + 4 * s) % rows.size()]].settings,
                sizeof blocks[s]);
    frames[s].assign(static_cast<size_t>(kBenchW) * (kBenchH + 1), 0);
    std::memcpy(frames[s].data(), picture.data(), picture.size() * 4);
    f[s] = frames[s].data();
  }
  for (auto _ : state) {
    std::thread workers[3];
    for (int s = 1; s < 4; ++s)
      workers[s - 1] = std::thread([&, s] { bench_pe_render(s, &blocks[s], &f[s], kTickMs); });
    bench_pe_render(0, &blocks[0], &f[0], kTickMs);
    for (std::thread& w : workers) w.join();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_combo_four_stages)->DenseRange(0, 3, 1)->UseRealTime();
}  // namespace

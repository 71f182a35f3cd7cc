// Each preset transition's per-frame cost at 1280x720 (one render into the destination from
// the snapshot and the current mix), beside BM_memcpy_frame_1280x720. The elapsed time walks
// through the transition so every phase is measured; motion alternates its two halves.
#include <cstring>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/random.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"

namespace {

void BM_transition(benchmark::State& state) {
  BenchScreen screen;
  static bool tables = false;
  if (!tables) gfx_init();
  tables = true;
  const int kind = static_cast<int>(state.range(0));
  const preset_transition& row = preset_transitions[kind];
  // Frames with the pool's spare row, as in the engine.
  auto snap = bench_frame(kBenchW, kBenchH + 1, 3);
  auto cur = bench_frame(kBenchW, kBenchH + 1, 4);
  std::vector<uint32_t> dst(snap.size());
  mix_transitions_init();
  gfx_srand(1);
  if (row.init) row.init(snap.data());
  constexpr int32_t kDuration = 2000;
  const int32_t param = kind == trans_kind_block_move ? 40 : 1;
  int32_t elapsed = 0;
  for (auto _ : state) {
    row.render(dst.data(), snap.data(), cur.data(), elapsed, kDuration, param);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    elapsed = (elapsed + 20) % kDuration;
    if (kind == trans_kind_motion && elapsed == 0) row.init(snap.data());
  }
  state.SetLabel(row.name);
  bench_set_fps(state);
  mix_transitions_release();
}
BENCHMARK(BM_transition)->DenseRange(0, preset_transition_count - 1);

}  // namespace

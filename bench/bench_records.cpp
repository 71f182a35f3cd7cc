// The per-frame control work: the playback walk over a long recorded list with a few due
// events, and the time-trigger check over many armed triggers.
#include <string>

#include "bench/bench_util.h"
#include "control/control.h"
#include "core/clock.h"

namespace {
int bench_special(rec_event*) { return 0; }
void bench_apply(rec_event* ev) { benchmark::DoNotOptimize(ev->time); }
}  // namespace

// `played` recorded (played) events, then 10 unplayed ones due now; each pass unmarks those 10
// by re-inserting them, so every iteration plays exactly 10.
static void BM_rec_play_due(benchmark::State& state) {
  rec_clear();
  const int32_t played = static_cast<int32_t>(state.range(0));
  for (int32_t i = 0; i < played; ++i) rec_insert(i, "mixer", "blur,10", 1);
  int32_t now = played;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < 10; ++k) rec_insert(now, "value", "x,1", 0);
    state.ResumeTiming();
    rec_play_due(now, bench_special, bench_apply);
    ++now;
  }
  rec_clear();
}
BENCHMARK(BM_rec_play_due)->Arg(10000)->Arg(100000)->Arg(1000000);

// 1,000 armed time triggers that are not yet due: the frame update's check every frame.
static void BM_trig_fire_time_1000(benchmark::State& state) {
  trig_free_all();
  for (int i = 0; i < 1000; ++i)
    trigger_add(0, "time", ("01:00:00.000,mixer,blur," + std::to_string(i)).c_str());
  eng_time_ms = 0;
  for (auto _ : state) trig_fire(0, trig_test);
  trig_free_all();
}
BENCHMARK(BM_trig_fire_time_1000);

// The per-frame control work: the playback walk over a long recorded list with a few due
// events, and the time-trigger check over many armed triggers.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_util.h"
#include "control/control.h"
#include "control/rec_take.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/time_text.h"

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

// Inserts among a million waiting events stamped later, as a flood of lines for the future
// leaves them: live input at the current time, each insert finding its place before them. The
// played inserts are swept away now and then (outside the timing), so the list stays the same.
static void BM_rec_insert_1M_waiting(benchmark::State& state) {
  rec_clear();
  for (int32_t i = 0; i < 1000000; ++i) rec_insert(99 * 3600000, "nop", nullptr, 0);
  int32_t now = 0;
  for (auto _ : state) {
    rec_insert(now, "mixer", "brightness,1", 1);
    if (++now % 4096 == 0) {
      state.PauseTiming();
      rec_free_played(now + rec_seek_window_ms + 1);
      state.ResumeTiming();
    }
  }
  rec_clear();
}
BENCHMARK(BM_rec_insert_1M_waiting);

// Inserts at random times among a million waiting events at a million different times: each
// insert finds its place among them (equal times after the ones already there).
static void BM_rec_insert_1M_waiting_random(benchmark::State& state) {
  rec_clear();
  for (int32_t i = 0; i < 1000000; ++i) rec_insert(1000 + i, "nop", nullptr, 0);
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    rec_insert(1000 + static_cast<int32_t>((seed >> 8) % 1000000), "mixer", "brightness,1", 0);
  }
  rec_clear();
}
BENCHMARK(BM_rec_insert_1M_waiting_random)->Iterations(200000);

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

// Seeks among a million held events (a loaded script of one line a millisecond, all played):
// each iteration seeks back to a random time, plays one frame there, jumps forward to another
// random time and plays a frame there, as a flood of gotos does. A seek costs the same however
// many events it passes.
static void BM_rec_seek_1M_held(benchmark::State& state) {
  rec_clear();
  constexpr int32_t n = 1000000;
  for (int32_t i = 0; i < n; ++i) rec_append(i, "nop", nullptr, 0);
  rec_play_due(n, bench_special, bench_apply);
  uint32_t seed = 7;
  auto rnd = [&seed](int32_t below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(below));
  };
  for (auto _ : state) {
    const int32_t back = rnd(n - 1000);
    rec_unmark_from(back);
    rec_play_due(back + 40, bench_special, bench_apply);
    const int32_t ahead = back + 1000 + rnd(n - back - 1000);
    rec_set_played_until(ahead - 1);
    rec_play_due(ahead + 40, bench_special, bench_apply);
  }
  rec_clear();
}
BENCHMARK(BM_rec_seek_1M_held)->Iterations(20000);

namespace {
// The process's resident bytes (Linux's statm, in pages of 4 KB).
double resident_bytes() {
  std::ifstream f("/proc/self/statm");
  double size = 0, resident = 0;
  f >> size >> resident;
  return resident * 4096.0;
}
}  // namespace

// What a looping show holds at its bound: a million played live lines held for the loop's seeks
// back (a script goto back to the start holds them), each a mixer line as OSC sends them, one a
// millisecond. The counter: resident bytes a held line.
static void BM_rec_held_1M_memory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    rec_clear();
    const char script[] = "99:00:00.000,goto,00:00:00.000\r\n";
    rec_load_text(script, sizeof script - 1);
    const double before = resident_bytes();
    constexpr int32_t n = 1000000;
    state.ResumeTiming();
    for (int32_t i = 0; i < n; ++i) rec_insert(i, "mixer", "brightness,100", 1);
    rec_play_due(n, bench_special, bench_apply);
    rec_free_played(n);
    state.PauseTiming();
    state.counters["bytes_per_line"] = (resident_bytes() - before) / n;
    state.counters["held"] = rec_list.kept;
    rec_clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_rec_held_1M_memory)->Iterations(1);

namespace {
// A take of `lines` lines, one a millisecond (a mixer line each, as OSC sends them), in a
// folder of its own under /tmp; the working folder goes there for the scope.
struct bench_take {
  std::string dir, was;
  explicit bench_take(int32_t lines) {
    char tmpl[] = "/tmp/sorm-bench-take-XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "";
    was = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("dat");
    std::ofstream out("dat/take.ctl", std::ios::binary);
    out << "# sormandelix take\r\n";
    char t[16];
    for (int32_t i = 0; i < lines; ++i) {
      rec_format_time(t, i);
      out << t << ",mixer,brightness," << (i % 200) << "\r\n";
    }
    out << "end\r\n";
  }
  ~bench_take() {
    std::filesystem::current_path(was);
    std::filesystem::remove_all(dir);
  }
};
}  // namespace

// A take too large to read at once (77 MB, 2,200,000 lines one a millisecond) played in 40 ms
// frames as the engine plays it: the walk, then the sweep. Each iteration is one frame; the
// counter is the slowest frame in ms (the frames that read the next piece).
static void BM_take_read_in_pieces_frame(benchmark::State& state) {
  const bench_take take(2200000);
  rec_clear();
  if (rec_load_file("take.ctl") != 1) {
    state.SkipWithError("the take did not load");
    return;
  }
  double slowest = 0;
  int32_t now = 0;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    rec_play_due(now, bench_special, bench_apply);
    rec_free_played(now);
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    now += 40;
    eng_time_ms = now;
  }
  state.counters["slowest_frame_ms"] = slowest;
  state.counters["read_in_pieces"] = rec_piece_active() ? 1 : 0;
  rec_piece_close();
  rec_clear();
}
BENCHMARK(BM_take_read_in_pieces_frame)->Iterations(2200000 / 40)->Unit(benchmark::kMicrosecond);
